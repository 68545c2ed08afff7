// The port search's rounds judged, the message for cameras without a port, and the port's texts.
#include "ports/find_ports.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "utils/i18n.h"

namespace {

// What a camera still waiting for DHCP names as its address.
constexpr const char* kNoAddress = "0.0.0.0";

}  // namespace

MacSet macsOf(const ReplyAddresses& replies)
{
    MacSet macs;
    for (const auto& [mac, address] : replies)
        macs.insert(mac);
    return macs;
}

bool camerasBack(const ReplyAddresses& before, const ReplyAddresses& now)
{
    return std::all_of(before.begin(), before.end(), [&now](const auto& camera) {
        const auto again = now.find(camera.first);
        return again != now.end() && (again->second != kNoAddress || camera.second == kNoAddress);
    });
}

PortSearch::PortSearch(MacSet before) : rounds_{before}, expected_(std::move(before)) {}

void PortSearch::addRound(MacSet answered)
{
    for (auto mac = expected_.begin(); mac != expected_.end();)
        mac = answered.count(*mac) != 0 ? std::next(mac) : expected_.erase(mac);
    rounds_.emplace_back(std::move(answered));
}

void PortSearch::addFailedRound()
{
    rounds_.emplace_back(std::nullopt);
    expected_.clear();
}

PortFindings PortSearch::findings() const
{
    MacSet everyone;
    for (const std::optional<MacSet>& round : rounds_)
        if (round)
            everyone.insert(round->begin(), round->end());

    PortFindings result;
    std::map<int, MacSet> vanishedAt;
    for (const std::string& mac : everyone) {
        const auto answered = [&mac](const std::optional<MacSet>& round) { return round && round->count(mac) != 0; };
        // The first round without it; it must have answered every round before that one.
        const auto gone = std::find_if_not(rounds_.begin(), rounds_.end(), answered);
        const bool placed = gone != rounds_.begin() && gone != rounds_.end() && gone->has_value() &&
                            std::none_of(gone, rounds_.end(), answered);
        if (placed)
            vanishedAt[static_cast<int>(gone - rounds_.begin()) - 1].insert(mac);
        else
            result.unplaced.insert(mac);
    }
    for (const auto& [port, macs] : vanishedAt) {
        if (macs.size() == 1)
            result.ports[*macs.begin()] = port;
        else
            result.unplaced.insert(macs.begin(), macs.end());
    }
    return result;
}

std::string noPortMessage(const MacSet& unplaced, const ReplyAddresses& addresses)
{
    if (unplaced.empty())
        return "";
    std::string cameras;
    const char* separator = "";
    for (const std::string& mac : unplaced) {
        const auto address = addresses.find(mac);
        cameras += separator;
        cameras += address == addresses.end() || address->second.empty()
                       ? mac
                       : fill(C_("camera address and MAC", "{1} ({2})"), address->second, mac);
        // TRANSLATORS: between the cameras of a list
        separator = _(", ");
    }
    // TRANSLATORS: {1} is the number of cameras, {2} the list of them
    return fill(plural("No port found for {1} camera: {2}", "No port found for {1} cameras: {2}", unplaced.size()),
                std::to_string(unplaced.size()), cameras);
}

std::string portLabel(int driverPort)
{
    return std::to_string(driverPort + 1);
}

std::string portProgressText(int driverPort, int portCount)
{
    // TRANSLATORS: the PoE port being switched off, of all the recorder's ports: "Port 7 of 16"
    return fill(_("Port {1} of {2}"), portLabel(driverPort), std::to_string(portCount));
}
