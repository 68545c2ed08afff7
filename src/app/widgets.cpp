// The widget registry's pointers filled from the interface definition, and the list's set-up.
#include "app/widgets.h"

#include <cstring>

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/settings.h>

#include "app/process_objects.h"
#include "discovery/cell_text.h"
#include "utils/i18n.h"

// Every registry pointer starts null, and fill_registry sets only those it finds. A widget whose
// identifier is absent, or is of another class, stays null, and none of them may be used before
// fill_registry has run.
Gtk::Window* window_splash = nullptr;
Gtk::Window* window_main = nullptr;
Gtk::TreeView* m_TreeView = nullptr;
Gtk::Label* label_menu2 = nullptr;
Gtk::Label* label_menu3 = nullptr;
Gtk::Label* label_n1addr = nullptr;
// The tree view is looked up under the identifier "treeview1", not under the pointer's own name,
// so renaming it in the definition means changing that string in fill_registry.
Gtk::Label* label_n2addr = nullptr;
Gtk::Label* label_startiperror = nullptr;
Gtk::Label* label_endiperror = nullptr;
Gtk::Label* label_primarydnserror = nullptr;
Gtk::Label* label_secondarydnserror = nullptr;
Gtk::Label* label_ipassignerror = nullptr;
Gtk::Label* label_change_pw_error = nullptr;
Gtk::Label* label_enter_newpw = nullptr;
Gtk::Label* label_confirm_newpw = nullptr;
Gtk::Label* label_scanning = nullptr;
Gtk::Label* label_asking = nullptr;
Gtk::Label* label_record = nullptr;
Gtk::Label* label_record_final = nullptr;
Gtk::Label* label_summary_final = nullptr;
Gtk::Label* label_summary_open_final = nullptr;
Gtk::Label* label_summary_fixed_final = nullptr;
Gtk::Image* image_tooltip = nullptr;
Gtk::Button* button_back = nullptr;
Gtk::Button* button_apply = nullptr;
Gtk::Button* button_ipassign = nullptr;
Gtk::RadioButton* button_rb1_ipassign = nullptr;
Gtk::RadioButton* button_rb2_ipassign = nullptr;
Gtk::Button* button_cancel_ipassign = nullptr;
Gtk::Button* button_apply_ipassign = nullptr;
Gtk::Button* button_connect_cam = nullptr;
Gtk::Button* button_open_register = nullptr;
Gtk::Button* button_cancel_register = nullptr;
Gtk::Button* button_change_password = nullptr;
Gtk::Button* button_rescan = nullptr;
Gtk::Button* button_save_record = nullptr;
Gtk::Button* button_save_record_final = nullptr;
Gtk::Button* button_cancel_scan = nullptr;
Gtk::Button* button_cancel_asking = nullptr;
Gtk::Button* button_apply_no = nullptr;
Gtk::Button* button_apply_yes = nullptr;
Gtk::Button* button_quit_no = nullptr;
Gtk::Button* button_quit_yes = nullptr;
Gtk::Dialog* dialog_ipassign = nullptr;
Gtk::Dialog* dialog_quit = nullptr;
Gtk::Dialog* dialog_apply = nullptr;
Gtk::Dialog* dialog_progress = nullptr;
Gtk::Dialog* dialog_asking = nullptr;
Gtk::Switch* switch_dhcp = nullptr;
Gtk::SpinButton* spin_users = nullptr;
Gtk::SpinButton* spin_lease = nullptr;
Gtk::Entry* entry_camID = nullptr;
Gtk::Entry* entry_camPW = nullptr;
Gtk::Entry* entry_camPW1 = nullptr;
Gtk::Entry* entry_camPW2 = nullptr;
Gtk::Box* box_currpw = nullptr;
Gtk::Box* box_newpw = nullptr;
Gtk::Grid* grid_authenticate = nullptr;
Gtk::Grid* grid_register = nullptr;
Gtk::Entry* entry_camaddr = nullptr;
Gtk::Entry* entry_camnetmask = nullptr;
Gtk::Entry* entry_camgateway = nullptr;
Gtk::Entry* entry_camdns = nullptr;
Gtk::Entry* entry_startip = nullptr;
Gtk::Entry* entry_endip = nullptr;
Gtk::Entry* entry_primarydns = nullptr;
Gtk::Entry* entry_secondarydns = nullptr;
Gtk::Stack* stack_main = nullptr;
Gtk::ProgressBar* progressbar_cam = nullptr;
Gtk::Button* button_find_ports = nullptr;
Gtk::Dialog* dialog_find_ports = nullptr;
Gtk::Dialog* dialog_find_ports_progress = nullptr;
Gtk::Label* label_find_ports_progress = nullptr;
Gtk::Button* button_fixed_addresses = nullptr;
Gtk::Dialog* dialog_fixed_addresses = nullptr;
Gtk::Entry* entry_fixed_first = nullptr;
Gtk::Entry* entry_fixed_mask = nullptr;
Gtk::Entry* entry_fixed_gateway = nullptr;
Gtk::Entry* entry_fixed_dns = nullptr;
Gtk::Label* label_fixed_message = nullptr;
Gtk::Label* label_fixed_preview = nullptr;
Gtk::Label* label_fixed_left_out = nullptr;
Gtk::Button* button_cancel_fixed = nullptr;
Gtk::Button* button_apply_fixed = nullptr;
Gtk::ProgressBar* progressbar_find_ports = nullptr;
Gtk::Button* button_cancel_find_ports = nullptr;
Gtk::Dialog* dialog_dhcp_service = nullptr;
Gtk::Label* label_dhcp_service = nullptr;
Gtk::ProgressBar* progressbar_dhcp_service = nullptr;

// Looks one identifier up and records it when nothing usable came back. The pointer is not reset
// first: if the identifier is absent, the pointer keeps whatever it held, which is null only
// because every registry pointer starts that way. The builder's get_widget is only reached for an
// object that exists, and it leaves the pointer null when that object is of another class.
template <class Widget>
static void lookUp(const Glib::RefPtr<Gtk::Builder>& builder, const char* id, Widget*& widget,
                   std::vector<std::string>& missing)
{
    // Asking for an absent identifier first keeps the toolkit from warning about it.
    if (builder->get_object(id))
        builder->get_widget(id, widget);
    // Either failure, an absent identifier or a wrong class, ends here with a null pointer, so
    // both are reported the same way through missing.
    if (widget == nullptr)
        missing.emplace_back(id);
}

// The result lists the identifiers that could not be used, in the order they are looked up below,
// with the store's identifier last. An empty result means every registry pointer and the store are
// set. Nothing here stops on the first failure, so one call reports every gap in the definition at
// once.
std::vector<std::string> fill_registry(const Glib::RefPtr<Gtk::Builder>& builder)
{
    // The order of the lookUp calls below fixes the order of this list, so its first entry is the
    // first gap in the registry's order.
    std::vector<std::string> missing;
    lookUp(builder, "window_splash", window_splash, missing);
    lookUp(builder, "window_main", window_main, missing);
    lookUp(builder, "treeview1", m_TreeView, missing);
    lookUp(builder, "label_menu2", label_menu2, missing);
    lookUp(builder, "label_menu3", label_menu3, missing);
    lookUp(builder, "label_n1addr", label_n1addr, missing);
    lookUp(builder, "label_n2addr", label_n2addr, missing);
    lookUp(builder, "label_startiperror", label_startiperror, missing);
    lookUp(builder, "label_endiperror", label_endiperror, missing);
    lookUp(builder, "label_primarydnserror", label_primarydnserror, missing);
    lookUp(builder, "label_secondarydnserror", label_secondarydnserror, missing);
    lookUp(builder, "label_ipassignerror", label_ipassignerror, missing);
    lookUp(builder, "label_change_pw_error", label_change_pw_error, missing);
    lookUp(builder, "label_enter_newpw", label_enter_newpw, missing);
    lookUp(builder, "label_confirm_newpw", label_confirm_newpw, missing);
    lookUp(builder, "label_scanning", label_scanning, missing);
    lookUp(builder, "label_asking", label_asking, missing);
    lookUp(builder, "label_record", label_record, missing);
    lookUp(builder, "label_record_final", label_record_final, missing);
    lookUp(builder, "label_summary_final", label_summary_final, missing);
    lookUp(builder, "label_summary_open_final", label_summary_open_final, missing);
    lookUp(builder, "label_summary_fixed_final", label_summary_fixed_final, missing);
    lookUp(builder, "image_tooltip", image_tooltip, missing);
    lookUp(builder, "button_back", button_back, missing);
    lookUp(builder, "button_apply", button_apply, missing);
    lookUp(builder, "button_ipassign", button_ipassign, missing);
    lookUp(builder, "button_rb1_ipassign", button_rb1_ipassign, missing);
    lookUp(builder, "button_rb2_ipassign", button_rb2_ipassign, missing);
    lookUp(builder, "button_cancel_ipassign", button_cancel_ipassign, missing);
    lookUp(builder, "button_apply_ipassign", button_apply_ipassign, missing);
    lookUp(builder, "button_connect_cam", button_connect_cam, missing);
    lookUp(builder, "button_open_register", button_open_register, missing);
    lookUp(builder, "button_cancel_register", button_cancel_register, missing);
    lookUp(builder, "button_change_password", button_change_password, missing);
    lookUp(builder, "button_rescan", button_rescan, missing);
    lookUp(builder, "button_save_record", button_save_record, missing);
    lookUp(builder, "button_save_record_final", button_save_record_final, missing);
    lookUp(builder, "button_cancel_scan", button_cancel_scan, missing);
    lookUp(builder, "button_cancel_asking", button_cancel_asking, missing);
    lookUp(builder, "button_apply_no", button_apply_no, missing);
    lookUp(builder, "button_apply_yes", button_apply_yes, missing);
    lookUp(builder, "button_quit_no", button_quit_no, missing);
    lookUp(builder, "button_quit_yes", button_quit_yes, missing);
    lookUp(builder, "dialog_ipassign", dialog_ipassign, missing);
    lookUp(builder, "dialog_quit", dialog_quit, missing);
    lookUp(builder, "dialog_apply", dialog_apply, missing);
    lookUp(builder, "dialog_progress", dialog_progress, missing);
    lookUp(builder, "dialog_asking", dialog_asking, missing);
    lookUp(builder, "switch_dhcp", switch_dhcp, missing);
    lookUp(builder, "spin_users", spin_users, missing);
    lookUp(builder, "spin_lease", spin_lease, missing);
    lookUp(builder, "entry_camID", entry_camID, missing);
    lookUp(builder, "entry_camPW", entry_camPW, missing);
    lookUp(builder, "entry_camPW1", entry_camPW1, missing);
    lookUp(builder, "entry_camPW2", entry_camPW2, missing);
    lookUp(builder, "box_currpw", box_currpw, missing);
    lookUp(builder, "box_newpw", box_newpw, missing);
    lookUp(builder, "grid_authenticate", grid_authenticate, missing);
    lookUp(builder, "grid_register", grid_register, missing);
    lookUp(builder, "entry_camaddr", entry_camaddr, missing);
    lookUp(builder, "entry_camnetmask", entry_camnetmask, missing);
    lookUp(builder, "entry_camgateway", entry_camgateway, missing);
    lookUp(builder, "entry_camdns", entry_camdns, missing);
    lookUp(builder, "entry_startip", entry_startip, missing);
    lookUp(builder, "entry_endip", entry_endip, missing);
    lookUp(builder, "entry_primarydns", entry_primarydns, missing);
    lookUp(builder, "entry_secondarydns", entry_secondarydns, missing);
    lookUp(builder, "stack_main", stack_main, missing);
    lookUp(builder, "progressbar_cam", progressbar_cam, missing);
    lookUp(builder, "button_find_ports", button_find_ports, missing);
    lookUp(builder, "dialog_find_ports", dialog_find_ports, missing);
    lookUp(builder, "dialog_find_ports_progress", dialog_find_ports_progress, missing);
    lookUp(builder, "label_find_ports_progress", label_find_ports_progress, missing);
    lookUp(builder, "button_fixed_addresses", button_fixed_addresses, missing);
    lookUp(builder, "dialog_fixed_addresses", dialog_fixed_addresses, missing);
    lookUp(builder, "entry_fixed_first", entry_fixed_first, missing);
    lookUp(builder, "entry_fixed_mask", entry_fixed_mask, missing);
    lookUp(builder, "entry_fixed_gateway", entry_fixed_gateway, missing);
    lookUp(builder, "entry_fixed_dns", entry_fixed_dns, missing);
    lookUp(builder, "label_fixed_message", label_fixed_message, missing);
    lookUp(builder, "label_fixed_preview", label_fixed_preview, missing);
    lookUp(builder, "label_fixed_left_out", label_fixed_left_out, missing);
    lookUp(builder, "button_cancel_fixed", button_cancel_fixed, missing);
    lookUp(builder, "button_apply_fixed", button_apply_fixed, missing);
    lookUp(builder, "progressbar_find_ports", progressbar_find_ports, missing);
    lookUp(builder, "button_cancel_find_ports", button_cancel_find_ports, missing);
    lookUp(builder, "dialog_dhcp_service", dialog_dhcp_service, missing);
    lookUp(builder, "label_dhcp_service", label_dhcp_service, missing);
    lookUp(builder, "progressbar_dhcp_service", progressbar_dhcp_service, missing);
    // cast_dynamic gives an empty pointer both when the definition has no object under
    // kCameraStoreId and when that object is not a list store. In both cases the camera list has
    // no model and the identifier is reported.
    m_camRefTreeModel = Glib::RefPtr<Gtk::ListStore>::cast_dynamic(builder->get_object(kCameraStoreId));
    if (!m_camRefTreeModel)
        missing.emplace_back(kCameraStoreId);
    // The caller gets every identifier at once; the registry pointers that were found stay set
    // even when the list is not empty.
    return missing;
}
// It needs m_TreeView, label_enter_newpw, label_confirm_newpw and the store from fill_registry,
// and it checks none of them, so it only runs after fill_registry returned an empty list.
void prepare_widgets()
{
    // No transitions: the toolkit leaks a few bytes of style for each frame a transition draws
    // while the wizard waits in the main loop, and the recorder's screen needs none.
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    // The view shows rows from the store that fill_registry took from the same definition; until
    // this line the view has no model of its own from this code.
    m_TreeView->set_model(m_camRefTreeModel);
    // The selection object is kept in the process-wide refTreeSelection, so the chosen camera row
    // can be read without going through the view.
    refTreeSelection = m_TreeView->get_selection();
    // Each row's tooltip column, located by its index in m_CameraColumns, gives the tooltip the
    // view shows when the pointer rests on that row.
    m_TreeView->set_tooltip_column(m_CameraColumns.tooltip.index());
    // These captions are set in code through _() so that they appear in the installer's language,
    // and the \n breaks each one over two lines.
    label_enter_newpw->set_text(_("New\nPassword: "));
    label_confirm_newpw->set_text(_("Confirm\nPassword: "));
    // Runs last, once the view has its model. Calling it again only replaces each cell function
    // with an equal one.
    show_cells_translated();
}

// Walks the view's columns and matches each one's identifier in the definition against three
// names. On a match, the column's first cell gets a function that, for every row drawn, reads that
// row's text from the paired model column and shows what cellText makes of it. A column with
// another name, with no name, or with no cell keeps the toolkit's default drawing.
void show_cells_translated()
{
    // Pairs a column's identifier in the definition with the model column it draws. The pointers
    // aim into m_CameraColumns, which lives for the whole process, so they are still valid
    // whenever a row is drawn later.
    const std::pair<const char*, const Gtk::TreeModelColumn<Glib::ustring>*> translated[] = {
        {"column_status", &m_CameraColumns.status},
        {"column_mode", &m_CameraColumns.Mode},
        {"column_firmware", &m_CameraColumns.Firmware}};
    // Every column is checked against all three pairs. Because the three identifiers differ, a
    // column matches at most one of them and gets at most one function.
    for (Gtk::TreeViewColumn* column : m_TreeView->get_columns()) {
        // The definition's id of the column.
        const char* name = gtk_buildable_get_name(GTK_BUILDABLE(column->gobj()));
        for (const auto& [id, kept] : translated) {
            // The null test comes before strcmp, so a column without a name is skipped rather than
            // compared. A matching column without a first cell is skipped as well.
            if (name == nullptr || std::strcmp(name, id) != 0 || column->get_first_cell() == nullptr)
                continue;
            // The model column's pointer is copied into the function. kept itself refers into the
            // local table, which is gone once this function returns while the cell function runs
            // on every later redraw.
            column->set_cell_data_func(
                *column->get_first_cell(), [kept = kept](Gtk::CellRenderer* cell, const Gtk::TreeModel::iterator& row) {
                    // A first cell that is not a text renderer is left untouched: its text
                    // property keeps whatever it held, and the row shows no translated word in
                    // that column.
                    if (auto* text = dynamic_cast<Gtk::CellRendererText*>(cell))
                        text->property_text() = cellText(Glib::ustring((*row)[*kept]).raw());
                });
        }
    }
}
