// ARP requests on a packet socket bound to eth1, and the replies read in the main loop.
#include "fixed_addresses/arp_probe.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/if_ether.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <glibmm/main.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>

#include "utils/address.h"
#include "utils/main_loop_wait.h"
#include "utils/unique_fd.h"

namespace {

// A lost request or answer costs a repeat, not a wrong "free".
constexpr unsigned kRepeatMs = 250;
constexpr std::size_t kMacLength = 6;
constexpr std::size_t kIpLength = 4;
// The ARP body without its Ethernet header: the header, then the sender's MAC and address, then
// the target's MAC and address; with the 8-byte arphdr that is 8 + 2 × (6 + 4) = 28 bytes.
constexpr std::size_t kArpLength = sizeof(arphdr) + 2 * (kMacLength + kIpLength);

std::string macText(const unsigned char* bytes)
{
    // 17 characters for six two-digit hex pairs and five colons, plus the terminating NUL.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5]);
    return text;
}

std::string errorText(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// Fills only the ARP body. The socket is SOCK_DGRAM, so the kernel adds the link header for the
// destination given to sendto; the addresses are written in network byte order.
std::array<unsigned char, kArpLength> arpRequest(const unsigned char* ownMac, uint32_t ownAddress, uint32_t target)
{
    std::array<unsigned char, kArpLength> packet{};
    arphdr header{};
    header.ar_hrd = htons(ARPHRD_ETHER);
    header.ar_pro = htons(ETHERTYPE_IP);
    header.ar_hln = kMacLength;
    header.ar_pln = kIpLength;
    header.ar_op = htons(ARPOP_REQUEST);
    unsigned char* at = packet.data();
    std::memcpy(at, &header, sizeof header);
    at += sizeof header;
    std::memcpy(at, ownMac, kMacLength);
    at += kMacLength;
    const uint32_t own = htonl(ownAddress);
    std::memcpy(at, &own, kIpLength);
    at += kIpLength + kMacLength;  // the target's MAC stays zero: it is what is asked
    const uint32_t asked = htonl(target);
    std::memcpy(at, &asked, kIpLength);
    return packet;
}

}  // namespace

// Takes the sender's address and MAC from any Ethernet/IPv4 ARP packet, request or reply alike,
// since the operation is not checked. A device asking for an address also shows that it holds its
// own.
bool arpSender(const unsigned char* packet, std::size_t size, std::string& address, std::string& mac)
{
    if (size < kArpLength)
        return false;
    arphdr header{};
    std::memcpy(&header, packet, sizeof header);
    if (ntohs(header.ar_hrd) != ARPHRD_ETHER || ntohs(header.ar_pro) != ETHERTYPE_IP || header.ar_hln != kMacLength ||
        header.ar_pln != kIpLength)
        return false;
    const unsigned char* sender = packet + sizeof header;
    uint32_t bits = 0;
    // The address bytes stay in network order, which is what inet_ntop reads, so they need no
    // swap.
    std::memcpy(&bits, sender + kMacLength, kIpLength);
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &bits, text, sizeof text);
    address = text;
    mac = macText(sender);
    return true;
}

ArpProbeResult probeAddresses(const std::string& interfaceName, const std::string& ownAddress,
                              const std::vector<std::string>& targets, std::chrono::milliseconds limit)
{
    ArpProbeResult result;
    uint32_t own = 0;
    if (!Utils::parseAddress(ownAddress, own)) {
        result.error = "no address of its own on " + interfaceName;
        return result;
    }
    // Unreadable targets are skipped, and a target listed twice is asked once, because insert
    // fails the second time.
    std::set<std::string> waiting;
    std::vector<uint32_t> asked;
    for (const std::string& target : targets) {
        uint32_t bits = 0;
        if (Utils::parseAddress(target, bits) && waiting.insert(target).second)
            asked.push_back(bits);
    }

    // Non-blocking, so the read loop in the watch below stops once the queue is empty instead of
    // blocking the main loop.
    UniqueFd fd(socket(AF_PACKET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_ARP)));
    if (!fd.valid()) {
        result.error = errorText("packet socket");
        return result;
    }
    ifreq device{};
    std::snprintf(device.ifr_name, sizeof device.ifr_name, "%s", interfaceName.c_str());
    if (ioctl(fd.get(), SIOCGIFINDEX, &device) != 0) {
        result.error = errorText(interfaceName.c_str());
        return result;
    }
    const int index = device.ifr_ifindex;
    // The same ifreq is reused: its name is still set, and this call fills the hardware address.
    if (ioctl(fd.get(), SIOCGIFHWADDR, &device) != 0) {
        result.error = errorText(interfaceName.c_str());
        return result;
    }
    unsigned char ownMac[kMacLength];
    std::memcpy(ownMac, device.ifr_hwaddr.sa_data, kMacLength);
    // Bound to the camera interface: nothing leaves, and nothing is heard, anywhere else.
    sockaddr_ll local{};
    local.sll_family = AF_PACKET;
    local.sll_protocol = htons(ETH_P_ARP);
    local.sll_ifindex = index;
    if (bind(fd.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        result.error = errorText("bind");
        return result;
    }
    // Requests go to the all-ones broadcast MAC, because the holder of each address is not known
    // yet.
    sockaddr_ll everyone = local;
    everyone.sll_halen = kMacLength;
    std::memset(everyone.sll_addr, 0xFF, kMacLength);

    // Stops at the first send that fails. The repeats below ignore that result, so only a failure
    // of the first round ends the probe.
    auto askAll = [&] {
        for (uint32_t target : asked) {
            const auto packet = arpRequest(ownMac, own, target);
            if (sendto(fd.get(), packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&everyone),
                       sizeof everyone) < 0)
                return false;
        }
        return true;
    };
    if (!askAll()) {
        result.error = errorText("sendto");
        return result;
    }
    // The first round went out. With no readable target, nothing can answer, so held stays empty.
    result.probed = true;
    if (waiting.empty())
        return result;

    Utils::MainLoopWait wait;
    const std::string ownMacText = macText(ownMac);
    sigc::connection watch = Glib::signal_io().connect(
        [&](Glib::IOCondition) {
            unsigned char packet[256];
            ssize_t size = 0;
            while ((size = recv(fd.get(), packet, sizeof packet, 0)) > 0) {
                std::string address;
                std::string mac;
                // Packets sent from this interface's own MAC are dropped, so the recorder's own
                // requests never count as an answer.
                if (!arpSender(packet, static_cast<std::size_t>(size), address, mac) || mac == ownMacText)
                    continue;
                // Only the first answer for an asked address is kept; after erase, later answers
                // and addresses that were never asked change nothing.
                if (waiting.erase(address) != 0)
                    result.held[address] = mac;
            }
            if (waiting.empty())
                wait.finish();
            return true;
        },
        fd.get(), Glib::IO_IN);
    // Every 250 ms all targets are asked again, including those that have already answered.
    sigc::connection repeat = Glib::signal_timeout().connect(
        [&] {
            askAll();
            return true;
        },
        kRepeatMs);
    // Returns when every target has answered or when limit has passed, whichever comes first.
    wait.run(limit);
    // Both handlers capture fd, wait and result by reference, so they must be disconnected before
    // those go out of scope.
    watch.disconnect();
    repeat.disconnect();
    std::cout << "address probe on " << interfaceName << ": " << result.held.size() << " of " << asked.size()
              << " addresses answered" << std::endl;
    for (const auto& [address, mac] : result.held)
        std::cout << "address probe: " << address << " held by " << mac << std::endl;
    return result;
}
