// Which camera hangs on which PoE port, found by switching the ports off one at a time.
// The camera that stops answering the discovery request when a port goes off is the one on
// that port.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "discovery/discovery_reply.h"

using MacSet = std::set<std::string>;

MacSet macsOf(const ReplyAddresses& replies);

// After the ports went on again: every camera that answered before the search answers again,
// with an address once more unless it had none before (DHCP gives it one a moment after boot).
bool camerasBack(const ReplyAddresses& before, const ReplyAddresses& now);

// What a search found: the driver port of each camera placed, and every other camera that
// answered in it, which gets no port.
struct PortFindings {
    std::map<std::string, int> ports;
    MacSet unplaced;
};

// The replies of one search, round by round: the MAC addresses that answered with every port
// on, then those that answered after each further port went off (ports stay off until the end).
// A camera is on port P only when it answered in every round before P went off and in none after:
// one that vanished and came back (a lost reply), vanished at a round that could not be asked,
// never vanished, or vanished together with another camera (one of them may only have lost its
// replies at the port before its own) gets no port.
class PortSearch {
public:
    explicit PortSearch(MacSet before);

    // The cameras the next round waits for: those that answered every round so far. The camera
    // on the port just switched off is among them and keeps the round to its limit.
    const MacSet& expected() const { return expected_; }
    // The replies after the next port (0 first, then 1, ...) went off.
    void addRound(MacSet answered);
    // The request after the next port went off could not be sent: nobody is judged by that round.
    void addFailedRound();

    PortFindings findings() const;

private:
    std::vector<std::optional<MacSet>> rounds_;  // [0]: before; [p + 1]: after port p went off
    MacSet expected_;
};

// The message that names the cameras without a port, each by its address (when known) and MAC:
// "No port found for 2 cameras: 192.168.1.120 (02:56:4C:00:00:01), 02:56:4C:00:00:02".
// Empty when there is none.
std::string noPortMessage(const MacSet& unplaced, const ReplyAddresses& addresses);

// The port as the recorder's back panel numbers it: driver port 0 is "1".
std::string portLabel(int driverPort);

// What the progress dialog says while the port is off: "Port 7 of 16" for driver port 6.
std::string portProgressText(int driverPort, int portCount);
