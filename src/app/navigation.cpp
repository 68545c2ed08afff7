// Next, Back and Quit: the pages' order, the header's step marker, the apply and quit dialogs.
#include "app/navigation.h"

#include <ctime>
#include <iostream>

#include "app/camera_page_entry.h"
#include "app/process_objects.h"
#include "app/widgets.h"
#include "network/dhcp_page.h"
#include "ports/find_ports_run.h"
#include "record/final_summary.h"
#include "record/installation_stamp.h"
#include "utils/i18n.h"
#include "waits/camera_work.h"

namespace {

constexpr const char* kHighlight = "#f5f579790000";
constexpr const char* kPlain = "#ffffff";

void colourHeader(const char* network, const char* cameras)
{
    label_menu2->override_color(Gdk::RGBA(network), Gtk::STATE_FLAG_NORMAL);
    label_menu3->override_color(Gdk::RGBA(cameras), Gtk::STATE_FLAG_NORMAL);
}

}  // namespace

void init_label_menu()
{
    colourHeader(kPlain, kPlain);
    firstPage = true;
}

void change_label_menu(Gtk::Widget* page, NetworkConfig& nc)
{
    const int index = stack_main->child_property_position(*page);
    button_apply->set_visible(true);
    firstPage = false;
    finalPage = false;
    switch (index) {
    case kWelcomePage:
        button_back->set_sensitive(false);
        colourHeader(kPlain, kPlain);
        firstPage = true;
        break;
    case kNetworkPage:
        colourHeader(kHighlight, kPlain);
        break;
    case kCameraPage:
        colourHeader(kPlain, kHighlight);
        enter_camera_page(nc);
        break;
    case kFinalPage:
        colourHeader(kPlain, kPlain);
        show_camera_summary();
        finalPage = true;
        break;
    default:
        break;
    }
}

void on_button_apply_clicked(NetworkConfig& nc)
{
    if (firstPage) {
        on_button_apply_yes_clicked(nc);
        return;
    }
    // Its buttons act through their own handlers and hide it, which ends the run. Escape ends
    // the run too, without a button: the dialog must not stay behind, answered by nobody.
    dialog_apply->run();
    dialog_apply->hide();
}

void on_button_apply_yes_clicked(NetworkConfig& nc)
{
    dialog_apply->hide();
    if (finalPage) {
        // The installation is done: from now on the session's autostart leaves the wizard to
        // the menu. A stamp that cannot be written is told before the window goes, since the
        // wizard will then start again with the next session.
        std::string reason;
        if (writeInstallationStamp(kInstallationStamp, std::time(nullptr), &reason)) {
            std::cout << "Installation completed: " << kInstallationStamp << std::endl;
        } else {
            std::unique_ptr<Gtk::MessageDialog> told = make_stamp_failure_dialog(reason);
            told->run();
            told->hide();
        }
        // With no window left the application ends.
        window_main->hide();
        return;
    }

    const std::vector<Gtk::Widget*> pages = stack_main->get_children();
    const Gtk::Widget* current = stack_main->get_visible_child();
    std::size_t index = 0;
    while (index < pages.size() && pages[index] != current)
        ++index;
    const std::size_t target = index + 1;
    if (target >= pages.size())
        return;

    if (target == kCameraPage) {
        if (!validateDhcpSettings()) {
            std::cout << "---Invalid dhcp" << std::endl;
            return;
        }
        std::cout << "---Valid dhcp" << std::endl;
        // The service, the cameras and the scan all rely on the file: one that the server
        // refused or that could not be written keeps the installer here, told why.
        DhcpApplied applied = DhcpApplied::NotWritten;
        {
            // The server's check runs with the window drawing; meanwhile no press starts anything.
            HeldInput hold;
            applied = apply_dhcp(nc);
        }
        if (applied == DhcpApplied::NotWritten) {
            std::cout << "---DHCP settings not applied" << std::endl;
            return;
        }
    }
    stack_main->set_visible_child(*pages[target]);
    button_back->set_sensitive(true);
    change_label_menu(pages[target], nc);
}

void on_button_apply_no_clicked()
{
    dialog_apply->hide();
}

void on_button_back_clicked(NetworkConfig& nc)
{
    const std::vector<Gtk::Widget*> pages = stack_main->get_children();
    const Gtk::Widget* current = stack_main->get_visible_child();
    std::size_t index = 0;
    while (index < pages.size() && pages[index] != current)
        ++index;
    if (index == 0 || index >= pages.size())
        return;
    Gtk::Widget* previous = pages[index - 1];
    stack_main->set_visible_child(*previous);
    change_label_menu(previous, nc);
}

std::unique_ptr<Gtk::MessageDialog> make_stamp_failure_dialog(const std::string& reason)
{
    auto dialog = std::make_unique<Gtk::MessageDialog>(
        *window_main,
        // TRANSLATORS: {1} is the system's reason, as "Read-only file system"
        fill(_("The installation could not be marked as complete: {1}. The wizard will start again with the next session."),
             reason),
        false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
    dialog->set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    return dialog;
}

bool on_window_main_destroy_event(GdkEventAny* /*event*/)
{
    // During Find Ports the close request cancels the run: every port on, nothing asked.
    if (find_ports_running()) {
        on_button_cancel_find_ports_clicked();
        return true;
    }
    dialog_quit->run();
    dialog_quit->hide();  // after Escape, which answers nothing
    std::cout << "Exiting..." << std::endl;
    // The window is closed only by Yes in the dialog, never by the toolkit itself.
    return true;
}

void on_button_quit_no_clicked()
{
    dialog_quit->hide();
}

void on_button_quit_yes_clicked()
{
    dialog_quit->hide();
    window_main->hide();
}
