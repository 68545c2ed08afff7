// The window in the installer's language: the definition's texts, the code's, and the list's cells.
// The camera list's model keeps the English words the code decides by and the record writes.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstring>

#include "app/gui_fixture.h"
#include "app/process_objects.h"
#include "support/test_catalogue.h"

namespace {

constexpr const char* kGerman = R"(
msgctxt "camera list column"
msgid "Status"
msgstr "Zustand"

msgid "Rescan"
msgstr "Neu suchen"

msgid ""
"New\n"
"Password: "
msgstr ""
"Neues\n"
"Passwort: "

msgctxt "camera status"
msgid "Need Password"
msgstr "Passwort nötig"

msgctxt "camera addressing mode"
msgid "Static"
msgstr "Statisch"
)";

// What the view's cell of that column shows for the row.
std::string shownCell(const char* columnId, const Gtk::TreeModel::iterator& row)
{
    for (Gtk::TreeViewColumn* column : m_TreeView->get_columns()) {
        const char* name = gtk_buildable_get_name(GTK_BUILDABLE(column->gobj()));
        if (name == nullptr || std::strcmp(name, columnId) != 0)
            continue;
        column->cell_set_cell_data(m_camRefTreeModel, row, false, false);
        auto* cell = dynamic_cast<Gtk::CellRendererText*>(column->get_first_cell());
        return cell ? cell->property_text().get_value().raw() : "";
    }
    return "no column " + std::string(columnId);
}

}  // namespace

class TranslatedWindowTest : public GuiTest {
protected:
    // Chosen before the interface is loaded, as the program does at start.
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.ready());
        GuiTest::SetUp();
    }
    TestCatalogue catalogue{kGerman};
};

TEST_F(TranslatedWindowTest, DefinitionCodeAndCellsInTheLanguage)
{
    EXPECT_EQ(m_TreeView->get_column(3)->get_title(), "Zustand");
    EXPECT_EQ(button_rescan->get_label(), "Neu suchen");
    EXPECT_EQ(label_enter_newpw->get_text(), "Neues\nPasswort: ");

    const Gtk::TreeModel::iterator row = m_camRefTreeModel->append();
    (*row)[m_CameraColumns.status] = "Need Password";
    (*row)[m_CameraColumns.Mode] = "Static";
    (*row)[m_CameraColumns.Firmware] = "4.0.12";
    EXPECT_EQ(shownCell("column_status", row), "Passwort nötig");
    EXPECT_EQ(shownCell("column_mode", row), "Statisch");
    EXPECT_EQ(shownCell("column_firmware", row), "4.0.12");
    // The list itself keeps the English words.
    EXPECT_EQ(Glib::ustring((*row)[m_CameraColumns.status]), "Need Password");
    EXPECT_EQ(Glib::ustring((*row)[m_CameraColumns.Mode]), "Static");
}
