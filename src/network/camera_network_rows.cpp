// The camera list's rows judged by the camera network as it is now.
#include "network/camera_network_rows.h"

#include <iostream>

#include "app/process_objects.h"
#include "app/widgets.h"
#include "network/camera_network.h"
#include "utils/i18n.h"
#include "utils/message_line.h"
#include "utils/utf8_text.h"

std::string noAddressMessage()
{
    // TRANSLATORS: {1} is the camera interface's name, eth1
    return fill(_("The camera interface {1} has no address: no camera can be found or asked until it has one. "
                  "Give it its address and Rescan."),
                kCameraInterface);
}

// A camera the wizard may not ask (by the camera network as it is now) shows why in its status
// and tooltip; true for a camera it may ask. A row that was not to be asked before and is now
// becomes "Not Connected"; the others keep their status.
bool judgeRow(Gtk::TreeModel::Row& row)
{
    const std::string address = Glib::ustring(row[m_CameraColumns.IP]).raw();
    const CameraPlace place = placeOf(address, cameraNetwork());
    if (place != CameraPlace::Inside) {
        row[m_CameraColumns.status] = place == CameraPlace::NoAddress ? kNoAddressStatus : kOtherNetworkStatus;
        // The tree view reads its tooltips as markup.
        row[m_CameraColumns.tooltip] =
            Glib::Markup::escape_text(mendUtf8(placeTooltip(place, address, cameraNetwork())));
        return false;
    }
    const Glib::ustring status = row[m_CameraColumns.status];
    if (status.empty() || status == kOtherNetworkStatus || status == kNoAddressStatus)
        row[m_CameraColumns.status] = "Not Connected";
    row[m_CameraColumns.tooltip] = "";
    return true;
}

void cameraNetworkReread()
{
    if (rereadCameraNetwork() && m_camRefTreeModel)
        for (Gtk::TreeModel::Row row : m_camRefTreeModel->children())
            judgeRow(row);
}

std::optional<std::string> cameraBroadcastNow(const std::string& startUpBroadcast, const std::string& notDone)
{
    cameraNetworkReread();
    // Without an address on the camera interface there is no camera network to send a request to.
    if (cameraNetwork().address.empty()) {
        tell(label_record, noAddressMessage(), true);
        std::cout << "camera interface " << kCameraInterface << " has no address, " << notDone << std::endl;
        return std::nullopt;
    }
    // The camera interface may have been re-addressed since start-up.
    return cameraNetwork().broadcast.empty() ? startUpBroadcast : cameraNetwork().broadcast;
}
