// The language choice on the welcome page, the system's language first.
// A finger's choice shows the window in that language at once, in place, leaving what code has
// set alone.
#include <atk/atk.h>
#include <gtk/gtk-a11y.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/gui_fixture.h"
#include "language/language_choice.h"
#include "record/installation_stamp.h"
#include "support/chosen_language.h"
#include "support/stdout_capture.h"
#include "support/test_catalogue.h"
#include "utils/i18n.h"
#include "utils/traced_command.h"

namespace {

// A few texts in German, compiled here: the switch is the test's subject, not the translation.
constexpr const char* kGerman = R"(msgid ""
msgstr "Content-Type: text/plain; charset=UTF-8\n"

msgid "Next"
msgstr "Weiter"

msgid "Network"
msgstr "Netzwerk"

msgctxt "wizard step"
msgid "Network"
msgstr "Netzwerk"

msgid "Language"
msgstr "Sprache"

msgid "Velnor Configuration Tool"
msgstr "Velnor-Konfigurationswerkzeug"
)";

class LanguageChoiceTest : public GuiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.compile("de", kGerman));
        // The session of a French installer.
        unsetenv("LANGUAGE");
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", "fr_FR.UTF-8", 1);
        GuiTest::SetUp();
        combobox_language->signal_changed().connect(sigc::ptr_fun(&on_combobox_language_changed));
        window_main->show();
        run_until([] { return combobox_language->get_mapped(); });
    }

    void TearDown() override
    {
        window_main->hide();
        show_language("en");
    }

    // Opens the choice's list and presses the entry named so, both through the display server.
    static void choose(const std::string& name)
    {
        clickOnScreen(*combobox_language);
        AtkObject* menu = atk_object_ref_accessible_child(combobox_language->get_accessible()->gobj(), 0);
        ASSERT_NE(menu, nullptr);
        GtkWidget* item = nullptr;
        for (int i = 0; i < atk_object_get_n_accessible_children(menu) && !item; ++i) {
            AtkObject* child = atk_object_ref_accessible_child(menu, i);
            if (atk_object_get_name(child) && name == atk_object_get_name(child))
                item = gtk_accessible_get_widget(GTK_ACCESSIBLE(child));
            g_object_unref(child);
        }
        g_object_unref(menu);
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(run_until([item] { return gtk_widget_get_mapped(item); })) << name;
        clickOnScreen(*Glib::wrap(item));
        run_until([item] { return !gtk_widget_get_mapped(item); });
    }

    TestCatalogue catalogue;
};

}  // namespace

TEST_F(LanguageChoiceTest, TheSystemsLanguageFirstThenTheOthersByTheirOwnNames)
{
    std::string names;
    Glib::RefPtr<Gtk::TreeModel> model = combobox_language->get_model();
    for (const Gtk::TreeModel::Row& row : model->children()) {
        Glib::ustring name;
        row.get_value(0, name);
        names += name + " ";
    }
    EXPECT_EQ(names, "Français Deutsch Español English ");
    EXPECT_EQ(combobox_language->get_active_id(), "fr");
    EXPECT_EQ(chosen_language(), "fr");
}

TEST_F(LanguageChoiceTest, AFingersChoiceShowsTheWindowInItAtOnceAndKeepsWhatCodeSet)
{
    // Set by code at start-up: the interface's address is not a text of the definition.
    label_n1addr->set_text("192.168.1.1");
    choose("Deutsch");
    EXPECT_EQ(chosen_language(), "de");
    EXPECT_EQ(button_apply->get_label(), "Weiter");
    EXPECT_EQ(label_menu2->get_text(), "Netzwerk");
    EXPECT_EQ(window_main->get_title(), "Velnor-Konfigurationswerkzeug");
    EXPECT_STREQ(atk_object_get_name(combobox_language->get_accessible()->gobj()), "Sprache");
    EXPECT_EQ(label_n1addr->get_text(), "192.168.1.1");
    // The stock buttons in the toolkit's own German.
    EXPECT_STREQ(atk_object_get_name(button_back->get_accessible()->gobj()), "Zurück");
    EXPECT_STREQ(atk_object_get_name(button_quit_yes->get_accessible()->gobj()), "Ja");
    // The names stay their own.
    EXPECT_EQ(combobox_language->get_active_text(), "Deutsch");

    choose("English");
    EXPECT_EQ(chosen_language(), "en");
    EXPECT_EQ(button_apply->get_label(), "Next");
    EXPECT_EQ(label_menu2->get_text(), "Network");
    EXPECT_STREQ(atk_object_get_name(combobox_language->get_accessible()->gobj()), "Language");
    EXPECT_STREQ(atk_object_get_name(button_back->get_accessible()->gobj()), "Back");
    EXPECT_EQ(label_n1addr->get_text(), "192.168.1.1");
}

// German chosen by a finger speaks to the installer only: the traces keep the system's reasons in
// English, and a command the wizard starts sees the LANGUAGE of the session it was started in
// (none here), not the wizard's choice.
TEST_F(LanguageChoiceTest, AChosenLanguageReachesNeitherTracesNorCommands)
{
    choose("Deutsch");
    ASSERT_EQ(chosen_language(), "de");
    ASSERT_TRUE(ChosenLanguage::systemTranslates(ENOTDIR, "Not a directory"))
        << "the C library's German catalogue is missing: the test would prove nothing";

    char file[] = "/tmp/velnor-not-a-folder-XXXXXX";
    close(mkstemp(file));
    const std::string stamp = std::string(file) + "/completed";
    StdoutCapture capture;
    EXPECT_FALSE(writeInstallationStamp(stamp, std::time(nullptr)));
    Utils::runTracedCommand("printf %s \"${LANGUAGE-none}\"", "command: [");
    EXPECT_EQ(capture.finish(), "Failed to write " + stamp + ": cannot create: Not a directory\ncommand: [0] none\n");
    unlink(file);
}
