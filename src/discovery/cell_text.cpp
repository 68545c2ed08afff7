// The wizard's English words of a cell shown in the installer's language.
#include "discovery/cell_text.h"

#include <cstddef>
#include <utility>

#include "network/camera_network.h"
#include "utils/i18n.h"

namespace {

using Words = std::pair<const char*, const char*>;  // the kept word, the shown one

template <std::size_t N>
std::string shown(const Words (&words)[N], const std::string& kept)
{
    for (const auto& [source, text] : words)
        if (kept == source)
            return text;
    return kept;
}

}  // namespace

std::string cellText(const std::string& kept)
{
    const Words words[] = {
        {"Connected", C_("camera status", "Connected")},
        {"Need Password", C_("camera status", "Need Password")},
        {"Not Connected", C_("camera status", "Not Connected")},
        {kOtherNetworkStatus, C_("camera status", "Other Network")},
        {kNoAddressStatus, C_("camera status", "No Address")},
        {"Static", C_("camera addressing mode", "Static")},
        {"DHCP", C_("camera addressing mode", "DHCP")},
        {"Unknown", C_("firmware version", "Unknown")}};
    return shown(words, kept);
}

std::string passwordCellText(const std::string& kept)
{
    const Words words[] = {
        // TRANSLATORS: the record's Password column: the camera has a password of the installer's
        {"own", C_("password state", "own")},
        // TRANSLATORS: the record's Password column: the factory login still works
        {"factory", C_("password state", "factory")},
        // TRANSLATORS: the record's Password column: a factory-new camera without a password
        {"not set", C_("password state", "not set")},
        // TRANSLATORS: the record's Password column: not connected, so not known
        {"unknown", C_("password state", "unknown")}};
    return shown(words, kept);
}
