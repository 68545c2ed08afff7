// A window manager's close request sent through the display server.
// On its own: the display server's header defines names that clash with the toolkit's and the
// test framework's.
#include "app/close_request.h"

#include <gdk/gdkx.h>

void send_close_request(GdkWindow* window)
{
    Display* display = gdk_x11_display_get_xdisplay(gdk_window_get_display(window));
    const Window target = gdk_x11_window_get_xid(window);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}
