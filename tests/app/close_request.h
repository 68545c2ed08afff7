// A window manager's close request, as the display server delivers it.
#pragma once

#include <gdk/gdk.h>

// Sends WM_DELETE_WINDOW to the window through the display server.
void send_close_request(GdkWindow* window);
