#include "discovery/cell_text.h"

#include "network/camera_network.h"
#include "utils/i18n.h"

std::string cellText(const std::string& kept)
{
    if (kept == "Connected")
        return C_("camera status", "Connected");
    if (kept == "Need Password")
        return C_("camera status", "Need Password");
    if (kept == "Not Connected")
        return C_("camera status", "Not Connected");
    if (kept == kOtherNetworkStatus)
        return C_("camera status", "Other Network");
    if (kept == kNoAddressStatus)
        return C_("camera status", "No Address");
    if (kept == "Static")
        return C_("camera addressing mode", "Static");
    if (kept == "DHCP")
        return C_("camera addressing mode", "DHCP");
    if (kept == "Unknown")
        return C_("firmware version", "Unknown");
    return kept;
}
