// The camera list of the camera page: one scan fills it, Rescan asks for a new one.
#pragma once

#include <gtkmm/treemodel.h>

#include <optional>
#include <string>

#include "camera/camera_answers.h"
#include "network/NetworkConfig.h"

// One complete scan: empties the list, broadcasts the discovery request and adds a row per
// camera that answered, probed over HTTP for its status and the factory login (not when the
// program began to end meanwhile).
void init_treeview1(std::string broadcastAddress);

// The program's end: the scan's pause for the first replies, if one is in progress, ends now.
void end_scan_pause();

// Before a scan and before any camera is asked: the camera network read again, and the rows
// judged by it when it changed.
void cameraNetworkReread();
// The camera network read again, and the broadcast address to send a request to now (the one
// found at start-up while the interface names none); nothing when the camera interface has no
// address, which the trace ("... has no address, " and what is not done) and the message line say.
std::optional<std::string> cameraBroadcastNow(const std::string& startUpBroadcast, const std::string& notDone);

void on_button_rescan_clicked(NetworkConfig& nc);

// A camera accepted these credentials: the row keeps them for every later request, and the
// firmware the answer told, if any.
void storeLogin(Gtk::TreeModel::Row& row, const Glib::ustring& user, const Glib::ustring& password,
                const DeviceInfo& login);
