// The welcome page's language list, and every text of the window shown again in the chosen one.
#include "language/language_choice.h"

#include <vector>

#include "app/widgets.h"
#include "camera/account_panels.h"
#include "language/definition_texts.h"
#include "language/language.h"
#include "record/final_summary.h"
#include "utils/i18n.h"

Gtk::ComboBoxText* combobox_language = nullptr;

namespace {

// A text of the definition on its object, and what the window shows of it now: a property that
// code has set since (an address, a two-line caption) no longer holds that and is left alone.
// The objects live as long as the windows, which outlive every switch.
struct ShownText {
    GObject* object;
    DefinitionText text;
    std::string shown;
};

std::vector<ShownText> shownTexts;
// Every stock button of the definition, the dialogs' included.
std::vector<Gtk::Button*> stockButtons;
std::string domain;

std::string translated(const DefinitionText& text)
{
    if (text.text.empty())  // gettext would give the catalogue's header
        return "";
    const char* in = domain.empty() ? nullptr : domain.c_str();
    return text.context.empty() ? dgettext(in, text.text.c_str())
                                : g_dpgettext2(in, text.context.c_str(), text.text.c_str());
}

std::string propertyText(GObject* object, const std::string& property)
{
    gchar* value = nullptr;
    g_object_get(object, property.c_str(), &value, nullptr);
    const std::string text = value ? value : "";
    g_free(value);
    return text;
}

// The texts code sets rather than the definition: at start-up, and those of the pages after the
// welcome page that an installer who came back to it has seen (the password panel's button, the
// final page's summary). A message telling the outcome of an earlier step keeps its language.
void showCodeTexts()
{
    prepare_widgets();
    combobox_language->get_accessible()->set_name(_("Language"));
    // A stock button takes its text from the toolkit's own catalogue when its label is set.
    for (Gtk::Button* stock : stockButtons)
        stock->set_label(stock->get_label());
    if (grid_register->get_visible())
        switch_grid(button_cancel_register->get_visible() ? kChangePasswordMode : kSetPasswordMode);
    show_camera_summary();
}

}  // namespace

bool prepare_language_choice(const Glib::RefPtr<Gtk::Builder>& builder)
{
    if (!builder->get_object("combobox_language"))
        return false;
    builder->get_widget("combobox_language", combobox_language);
    const Glib::RefPtr<const Glib::Bytes> definition =
        Gio::Resource::lookup_data_global(kDefinitionResource);
    gsize size = 0;
    const char* data = static_cast<const char*>(definition->get_data(size));
    const DefinitionTexts texts = definitionTexts(std::string(data, size));
    domain = texts.domain;
    shownTexts.clear();
    for (const DefinitionText& text : texts.texts)
        if (const Glib::RefPtr<Glib::Object> object = builder->get_object(text.object))
            shownTexts.push_back({object->gobj(), text, propertyText(object->gobj(), text.property)});

    stockButtons.clear();
    for (const Glib::RefPtr<Glib::Object>& object : builder->get_objects())
        if (auto* button = dynamic_cast<Gtk::Button*>(object.get()); button && button->get_use_stock())
            stockButtons.push_back(button);

    const std::string language = languageFromEnvironment(localeVariablesOfProcess());
    combobox_language->remove_all();
    for (const LanguageChoice& choice : languageChoices(language))
        combobox_language->append(choice.code, choice.name);
    combobox_language->set_active_id(language);
    // The system's language may lack a generated locale; the wizard speaks it all the same.
    show_language(language);
    return true;
}

void show_language(const std::string& code)
{
    note_chosen_language(code);
    // Chosen by code (at start-up, or a test): the list shows it too; its handler then finds
    // the language already shown.
    if (combobox_language && combobox_language->get_active_id() != code)
        combobox_language->set_active_id(code);
    speakLanguage(code);
    for (ShownText& shown : shownTexts) {
        if (propertyText(shown.object, shown.text.property) != shown.shown)
            continue;
        shown.shown = translated(shown.text);
        g_object_set(shown.object, shown.text.property.c_str(), shown.shown.c_str(), nullptr);
    }
    showCodeTexts();
}

void on_combobox_language_changed()
{
    const Glib::ustring code = combobox_language->get_active_id();
    if (!code.empty() && code != chosen_language())
        show_language(code);
}
