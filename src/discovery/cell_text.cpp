#include "discovery/cell_text.h"

#include <iterator>
#include <utility>

#include "network/camera_network.h"
#include "utils/i18n.h"

std::string cellText(const std::string& kept)
{
    const std::pair<const char*, const char*> words[] = {
        {"Connected", C_("camera status", "Connected")},
        {"Need Password", C_("camera status", "Need Password")},
        {"Not Connected", C_("camera status", "Not Connected")},
        {kOtherNetworkStatus, C_("camera status", "Other Network")},
        {kNoAddressStatus, C_("camera status", "No Address")},
        {"Static", C_("camera addressing mode", "Static")},
        {"DHCP", C_("camera addressing mode", "DHCP")},
        {"Unknown", C_("firmware version", "Unknown")}};
    for (const auto& [source, shown] : words)
        if (kept == source)
            return shown;
    return kept;
}
