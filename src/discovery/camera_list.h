// The camera list of the camera page: one scan fills it, Rescan asks for a new one.
#pragma once

#include <gtkmm/treemodel.h>

#include <optional>
#include <string>

#include "camera/camera_answers.h"
#include "network/camera_network_rows.h"
#include "network/NetworkConfig.h"

// One complete scan: empties the list, broadcasts the discovery request and adds a row per
// camera that answered, probed over HTTP for its status and the factory login (not when the
// program began to end meanwhile).
void init_treeview1(std::string broadcastAddress);

// The program's end: the scan's pause for the first replies, if one is in progress, ends now.
void end_scan_pause();

void on_button_rescan_clicked(NetworkConfig& nc);
