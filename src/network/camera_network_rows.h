// The camera list's rows judged by the camera network as it is now.
// eth1 is read again before every scan and every camera operation, and a row outside its network
// shows why.
#pragma once

#include <gtkmm/treemodel.h>

#include <optional>
#include <string>

// A camera the wizard may not ask (by the camera network as it is now) shows why in its status
// and tooltip; true for a camera it may ask. A row that was not to be asked before and is now
// becomes "Not Connected"; the others keep their status.
bool judgeRow(Gtk::TreeModel::Row& row);

// Before a scan and before any camera is asked: the camera network read again, and the rows
// judged by it when it changed.
void cameraNetworkReread();

// The camera network read again, and the broadcast address to send a request to now (the one
// found at start-up while the interface names none); nothing when the camera interface has no
// address, which the trace ("... has no address, " and what is not done) and the message line say.
std::optional<std::string> cameraBroadcastNow(const std::string& startUpBroadcast, const std::string& notDone);

// What the camera page's message line says while the camera interface has no address.
std::string noAddressMessage();
