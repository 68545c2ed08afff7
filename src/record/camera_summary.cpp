// The summary's headline and one line per open camera, with the reason it is open.
#include "record/camera_summary.h"

#include "discovery/cell_text.h"
#include "network/camera_network.h"
#include "utils/i18n.h"

namespace {

// A camera waiting for DHCP replies with this address; the MAC tells it apart instead.
constexpr const char* kNoAddress = "0.0.0.0";
// The list's Mode of a camera at a fixed address.
constexpr const char* kStaticMode = "Static";

// Why the camera is open, after its number and address.
std::string reason(PasswordState state, const std::string& status)
{
    switch (state) {
    case PasswordState::Factory:
        return _("still on the factory login");
    case PasswordState::NotSet:
        return _("Need Password, factory-new without a password");
    default:
        break;
    }
    if (status == kOtherNetworkStatus || status == kNoAddressStatus)
        // TRANSLATORS: {1} is the camera's status in the list, as "Other Network"
        return fill(_("{1}, not reached"), cellText(status));
    // TRANSLATORS: {1} is the camera's status in the list, as "Not Connected"
    return fill(_("{1}, login not confirmed"), cellText(status.empty() ? std::string("Not Connected") : status));
}

std::string openLine(const RecordCamera& camera)
{
    // TRANSLATORS: the camera's number in the list
    std::string line = fill(_("Camera {1}"), camera.number);
    if (!camera.address.empty() && camera.address != kNoAddress)
        // TRANSLATORS: {1} is "Camera 3", {2} its address
        line = fill(C_("open camera", "{1}, {2}"), line, camera.address);
    else if (!camera.mac.empty())
        // TRANSLATORS: {1} is "Camera 3", {2} its MAC
        line = fill(_("{1}, MAC {2}"), line, camera.mac);
    if (!camera.port.empty())
        // TRANSLATORS: {1} names the camera, {2} is the PoE port it hangs on
        line = fill(_("{1}, port {2}"), line, camera.port);
    // TRANSLATORS: {1} names the camera, {2} says why its password is still open
    return fill(C_("open camera", "{1}: {2}"), line, reason(camera.passwordState, camera.status));
}

std::string headline(const PasswordCounts& counts)
{
    if (counts.cameras == 0)
        return _("No camera was found.");
    const std::string cameras = std::to_string(counts.cameras);
    if (counts.own == 0)
        // TRANSLATORS: the final page's count of cameras, none of which has a password of its own
        return fill(plural("{1} camera, none with a password of its own.",
                           "{1} cameras, none with a password of its own.", counts.cameras),
                    cameras);
    const char* own = counts.cameras == 1
                          // TRANSLATORS: one camera, with a password of its own ({2} is 1)
                          ? _("{1} camera, {2} with a password of its own.")
                          // TRANSLATORS: {1} cameras in all, {2} of them with a password of their own
                          : plural("{1} cameras, {2} with a password of its own.",
                                   "{1} cameras, {2} with a password of their own.", counts.own);
    return fill(own, cameras, std::to_string(counts.own));
}

// "3 of 4 cameras have a fixed address. Left on DHCP: Camera 2 (port 6)."
std::string addressing(const std::vector<RecordCamera>& cameras)
{
    if (cameras.empty())
        return "";
    std::size_t fixed = 0;
    std::size_t named = 0;
    std::string left;
    for (const RecordCamera& camera : cameras) {
        if (camera.mode == kStaticMode) {
            ++fixed;
            continue;
        }
        if (named++ >= kDhcpCamerasNamed)
            continue;
        std::string name = fill(_("Camera {1}"), camera.number);
        if (!camera.port.empty())
            // TRANSLATORS: {1} is "Camera 3", {2} the PoE port it hangs on
            name = fill(_("{1} (port {2})"), name, camera.port);
        left += (left.empty() ? "" : _(", ")) + name;
    }
    const std::size_t n = cameras.size();
    if (fixed == n)
        return fill(plural("The camera has a fixed address.", "All {1} cameras have a fixed address.", n),
                    std::to_string(n));
    if (named > kDhcpCamerasNamed)
        // TRANSLATORS: after the cameras named, those that did not fit
        left += fill(plural(" and {1} more", " and {1} more", named - kDhcpCamerasNamed),
                     std::to_string(named - kDhcpCamerasNamed));
    // TRANSLATORS: {1} cameras of {2} have a fixed address; {3} names those left on DHCP
    return fill(plural("{1} of {2} camera has a fixed address. Left on DHCP: {3}.",
                       "{1} of {2} cameras have a fixed address. Left on DHCP: {3}.", n),
                std::to_string(fixed), std::to_string(n), left);
}

}  // namespace

CameraSummary cameraSummary(const std::vector<RecordCamera>& cameras, std::size_t maxLines)
{
    std::vector<PasswordState> states;
    for (const RecordCamera& camera : cameras)
        states.push_back(camera.passwordState);
    const PasswordCounts counts = countPasswords(states);

    CameraSummary summary;
    summary.headline = headline(counts);
    summary.addressing = addressing(cameras);
    if (counts.cameras > 0 && counts.open() == 0)
        summary.allClosed = _("Every camera has a password of its own: none is left open.");
    // When not all fit, the last line that fits says how many more there are.
    const std::size_t shown = counts.open() <= maxLines ? counts.open() : (maxLines > 0 ? maxLines - 1 : 0);
    for (std::size_t i = 0; i < cameras.size() && summary.openLines.size() < shown; ++i)
        if (states[i] != PasswordState::Own)
            summary.openLines.push_back(openLine(cameras[i]));
    if (shown < counts.open() && maxLines > 0) {
        const std::size_t more = counts.open() - shown;
        // TRANSLATORS: the last line of the open cameras, for those that did not fit
        summary.openLines.push_back(fill(plural("and {1} more", "and {1} more", more), std::to_string(more)));
    }
    return summary;
}
