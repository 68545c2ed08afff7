// Telling an outcome on a page's message line, in red when it failed.
#include "utils/message_line.h"

namespace {
constexpr const char* kFailureColour = "#cccc00000000";
}

void tell(Gtk::Label* message, const std::string& text, bool failed)
{
    if (failed)
        message->override_color(Gdk::RGBA(kFailureColour), Gtk::STATE_FLAG_NORMAL);
    else
        message->unset_color(Gtk::STATE_FLAG_NORMAL);
    message->set_text(text);
    // The label is cut to fit the screen; the whole text stays at hand.
    message->set_tooltip_text(text);
}
