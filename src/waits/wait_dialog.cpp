// A wait's dialog shown above the dialog whose run holds the grab, or above the main window.
#include "waits/wait_dialog.h"

#include <gtk/gtk.h>

#include "app/widgets.h"
#include "utils/program_ending.h"

namespace {

// The window in front: the dialog whose run is in progress (it holds the grab that takes every
// press), or else the main window.
Gtk::Window* frontWindow()
{
    GtkWidget* grab = gtk_grab_get_current();
    if (grab != nullptr) {
        GtkWidget* top = gtk_widget_get_toplevel(grab);
        // A menu's or a list's popup holds a grab too, but is no window to stand above.
        if (GTK_IS_WINDOW(top) && gtk_window_get_window_type(GTK_WINDOW(top)) == GTK_WINDOW_TOPLEVEL &&
            gtk_widget_get_visible(top))
            return Glib::wrap(GTK_WINDOW(top));
    }
    return window_main;
}

}  // namespace

void show_wait_dialog(Gtk::Dialog* dialog)
{
    // A wait's pending timer may come due after the shutdown hid every window: it stays hidden.
    if (program_ending())
        return;
    Gtk::Window* front = frontWindow();
    if (front != dialog)
        dialog->set_transient_for(*front);
    dialog->set_modal(true);
    dialog->show();
}
