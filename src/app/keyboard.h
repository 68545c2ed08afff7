// The on-screen keyboard for the camera password fields and the fixed addresses' entries.
#pragma once

#include <gdk/gdk.h>

// Keyboard requests are sent one at a time and not awaited; true while one is still to end.
bool keyboardRequestsPending();

bool on_entry_camPW_focus_in_event(GdkEventFocus* event);
bool on_entry_camPW_focus_out_event(GdkEventFocus* event);
bool on_entry_camPW1_focus_in_event(GdkEventFocus* event);
bool on_entry_camPW1_focus_out_event(GdkEventFocus* event);
bool on_entry_camPW2_focus_in_event(GdkEventFocus* event);
bool on_entry_camPW2_focus_out_event(GdkEventFocus* event);
// The four entries of the fixed addresses' dialog.
bool on_entry_fixed_focus_in_event(GdkEventFocus* event);
bool on_entry_fixed_focus_out_event(GdkEventFocus* event);
