// What runs on every arrival at the camera page.
#pragma once

#include "network/NetworkConfig.h"

// Starts or stops the DHCP server (its settings were applied when the network page was left),
// power-cycles the PoE ports so the cameras restart under the new settings, and counts down to
// the camera scan.
void enter_camera_page(NetworkConfig& nc);
