// The camera page's "Fixed Addresses…" dialog: every connected camera with a port moved at once.
// The plan is shown line by line with its checks and the address probe, then Apply and each
// camera's confirmation.
#pragma once

#include <gdk/gdk.h>

#include "network/NetworkConfig.h"

// Sensitive while the list holds a connected camera with a port.
void update_button_fixed_addresses();

void on_button_fixed_addresses_clicked(NetworkConfig& nc);
// Any of the four entries changed: the preview again, and the probe of addresses not yet asked.
void on_entry_fixed_changed();
void on_button_apply_fixed_clicked();
void on_button_cancel_fixed_clicked();
