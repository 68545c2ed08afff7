// The dialog of a wait, above whatever dialog runs when the wait begins.
#pragma once

#include <gtkmm.h>

// Shows a wait's dialog above whatever runs: modal, so that its own grab goes on top of the
// running dialog's and its buttons, Escape and close request reach it, and transient for the
// window in front, so that it is centred on it and a window manager keeps it above it. Once the
// program has begun to end it shows nothing.
void show_wait_dialog(Gtk::Dialog* dialog);
