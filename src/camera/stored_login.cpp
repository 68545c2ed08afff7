// Keeping an accepted login, and the firmware its answer told, in the camera's row.
#include "camera/stored_login.h"

#include "app/process_objects.h"
#include "utils/utf8_text.h"

void storeLogin(Gtk::TreeModel::Row& row, const Glib::ustring& user, const Glib::ustring& password,
                const DeviceInfo& login)
{
    row[m_CameraColumns.status] = "Connected";
    row[m_CameraColumns.Username] = user;
    row[m_CameraColumns.pw] = password;
    if (login.firmware)
        row[m_CameraColumns.Firmware] = mendUtf8(*login.firmware);
}
