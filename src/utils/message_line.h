// A page's message line: the outcome of a step told where the installer looks.
#pragma once

#include <gtkmm/label.h>

#include <string>

// Shows the text on a page's message label, in red when something failed; its tooltip holds the
// whole text, as the label may be cut to fit.
void tell(Gtk::Label* message, const std::string& text, bool failed);
