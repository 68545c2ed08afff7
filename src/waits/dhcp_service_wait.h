// The DHCP service commands on the way to the camera page, awaited with the window drawing.
// The installer's input is held, and after half a second a dialog says what runs.
#pragma once

#include <gdk/gdk.h>

// Starts and enables (serve) or stops and disables the DHCP server. When a command failed or
// had to be ended at its limit, the camera page's message line says so in red.
void run_dhcp_service(bool serve);

// A service command cannot be cancelled: stopped half-way, a restart can leave no server at all
// and nothing to say so. Escape and the close request leave the dialog up; the limit ends a
// command that hangs.
bool on_dialog_dhcp_service_key_press_event(GdkEventKey* event);
bool on_dialog_dhcp_service_delete_event(GdkEventAny* event);
