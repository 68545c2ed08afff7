/*
 * Judges each camera row's password from its status and login alone, counts the results and turns
 * them into the record's words and the final page's summary. cameraSummary drives the rest: it
 * maps every row through passwordState, counts the states with countPasswords, then builds the
 * headline and one line per open camera, in list order. A camera is open in any state but Own.
 */
#include "discovery/camera_summary.h"

#include "discovery/scan_rows.h"
#include "network/camera_network.h"

namespace {

constexpr const char* kConnected = "Connected";
constexpr const char* kNeedPassword = "Need Password";
// A camera waiting for DHCP replies with this address; the MAC tells it apart instead.
constexpr const char* kNoAddress = "0.0.0.0";

// Why the camera is open, after its number and address.
std::string reason(PasswordState state, const std::string& status)
{
    // Factory and NotSet have fixed reasons. Own never reaches here, as cameraSummary writes lines
    // only for other states, so Unknown falls through to the row's status.
    switch (state) {
    case PasswordState::Factory:
        return "still on the factory login";
    case PasswordState::NotSet:
        return "Need Password, factory-new without a password";
    default:
        break;
    }
    if (status == kOtherNetworkStatus || status == kNoAddressStatus)
        return status + ", not reached";
    // An empty status reads as "Not Connected", so an Unknown line always names a status.
    return (status.empty() ? std::string("Not Connected") : status) + ", login not confirmed";
}

std::string openLine(const SummaryCamera& camera, PasswordState state)
{
    std::string line = "Camera " + std::to_string(camera.number);
    if (!camera.address.empty() && camera.address != kNoAddress)
        line += ", " + camera.address;
    else if (!camera.mac.empty())
        line += ", MAC " + camera.mac;
    if (!camera.port.empty())
        line += ", port " + camera.port;
    return line + ": " + reason(state, camera.status);
}

std::string headline(const PasswordCounts& counts)
{
    if (counts.cameras == 0)
        return "No camera was found.";
    // Example: 1 camera gives "1 camera, ", 3 give "3 cameras, ".
    std::string line = std::to_string(counts.cameras) + (counts.cameras == 1 ? " camera, " : " cameras, ");
    if (counts.own == 0)
        return line + "none with a password of its own.";
    if (counts.own == 1)
        return line + "1 with a password of its own.";
    return line + std::to_string(counts.own) + " with a password of their own.";
}

}  // namespace

PasswordState passwordState(const std::string& status, const std::string& user, const std::string& password)
{
    // Only the exact factory user and password together count as Factory. A connected login
    // differing in either part counts as Own.
    if (status == kConnected)
        return user == kFactoryUser && password == kFactoryPassword ? PasswordState::Factory : PasswordState::Own;
    if (status == kNeedPassword)
        return PasswordState::NotSet;
    return PasswordState::Unknown;
}

const char* passwordStateText(PasswordState state)
{
    switch (state) {
    case PasswordState::Own:
        return "own";
    case PasswordState::Factory:
        return "factory";
    case PasswordState::NotSet:
        return "not set";
    case PasswordState::Unknown:
        break;
    }
    return "unknown";
}

PasswordCounts countPasswords(const std::vector<PasswordState>& states)
{
    PasswordCounts counts;
    // Every state falls in exactly one count, so cameras always equals own plus open().
    counts.cameras = states.size();
    for (const PasswordState state : states) {
        switch (state) {
        case PasswordState::Own:
            ++counts.own;
            break;
        case PasswordState::Factory:
            ++counts.factory;
            break;
        case PasswordState::NotSet:
            ++counts.notSet;
            break;
        case PasswordState::Unknown:
            ++counts.unknown;
            break;
        }
    }
    return counts;
}

std::string passwordCountsText(const PasswordCounts& counts)
{
    const std::string own = std::to_string(counts.own) + " own";
    // Example: own 2, factory 1, the rest 0 gives "2 own; open: 1 factory, 0 not set, 0 unknown".
    if (counts.open() == 0)
        return own + "; none open";
    return own + "; open: " + std::to_string(counts.factory) + " factory, " + std::to_string(counts.notSet) +
           " not set, " + std::to_string(counts.unknown) + " unknown";
}

CameraSummary cameraSummary(const std::vector<SummaryCamera>& cameras, std::size_t maxLines)
{
    std::vector<PasswordState> states;
    for (const SummaryCamera& camera : cameras)
        states.push_back(passwordState(camera.status, camera.user, camera.password));
    const PasswordCounts counts = countPasswords(states);

    CameraSummary summary;
    summary.headline = headline(counts);
    if (counts.cameras > 0 && counts.open() == 0)
        summary.allClosed = "Every camera has a password of its own: none is left open.";
    // When not all fit, the last line that fits says how many more there are.
    const std::size_t shown = counts.open() <= maxLines ? counts.open() : (maxLines > 0 ? maxLines - 1 : 0);
    // states was filled in the same order as cameras, so states[i] belongs to cameras[i]. The loop
    // stops once shown lines exist.
    for (std::size_t i = 0; i < cameras.size() && summary.openLines.size() < shown; ++i)
        if (states[i] != PasswordState::Own)
            summary.openLines.push_back(openLine(cameras[i], states[i]));
    // The maxLines check keeps a zero limit from still adding the "more" line.
    if (shown < counts.open() && maxLines > 0)
        summary.openLines.push_back("and " + std::to_string(counts.open() - shown) + " more");
    return summary;
}
