// Who answers at an address on the camera network right now, asked by ARP on eth1 alone.
// The requests are awaited in the main loop, so that a device that answers no discovery still
// shows that it holds an address.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "fixed_addresses/address_plan.h"

struct ArpProbeResult {
    bool probed = false;  // the requests left eth1; false with the reason in `error`
    std::string error;
    HeldAddresses held;   // every target that answered, with the MAC that answered
};

// Asks on the interface who holds each target, from the recorder's own address there, again
// every repeat, until every target answered or the limit is up; the window keeps drawing
// meanwhile. Needs the right to open a packet socket (the wizard runs as root).
ArpProbeResult probeAddresses(const std::string& interfaceName, const std::string& ownAddress,
                              const std::vector<std::string>& targets,
                              std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

// The sender of an ARP packet (request or reply) as dotted address and upper-case MAC; false
// when the bytes are no ARP packet of IPv4 over Ethernet.
bool arpSender(const unsigned char* packet, std::size_t size, std::string& address, std::string& mac);
