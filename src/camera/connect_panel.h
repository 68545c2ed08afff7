// The connect panel's actions: log in with an ID and password, open and leave the password panel.
#pragma once

#include "camera/account_panels.h"

// Logs in to every selected camera with the typed ID and password; a camera that accepts them
// keeps them in its row for every later request.
void on_button_connect_cam_clicked();
void on_button_open_register_clicked();
void on_button_cancel_register_clicked();
