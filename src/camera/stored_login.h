// A login a camera accepted, kept in its row of the camera list for every later request.
#pragma once

#include <gtkmm/treemodel.h>

#include "camera/camera_answers.h"

// A camera accepted these credentials: the row keeps them for every later request, and the
// firmware the answer told, if any.
void storeLogin(Gtk::TreeModel::Row& row, const Glib::ustring& user, const Glib::ustring& password,
                const DeviceInfo& login);
