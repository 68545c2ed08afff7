// eth1's network read from the kernel, and where a camera's address lies against it.
#include "network/camera_network.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <iostream>

#include "utils/address.h"
#include "utils/i18n.h"
#include "utils/unique_fd.h"

namespace {

// The address a camera reports while it waits for DHCP; placeOf checks for it before any parsing,
// so it is never judged against the network.
constexpr const char* kNoAddress = "0.0.0.0";

// The process's camera network, shared by useCameraNetwork, cameraNetwork and rereadCameraNetwork;
// a candidate is judged against it only through those.
CameraNetwork currentNetwork;

// Addresses as 32-bit numbers; dotted reads the first octet from the top eight bits.
struct Bits {
    uint32_t own = 0;
    uint32_t mask = 0;
};

// The recorder's own address and a mask whose ones run unbroken from the top.
bool readNetwork(const CameraNetwork& network, Bits& bits)
{
    // The mask is checked first so that prefixLength, which counts shifts, only ever sees ones
    // running unbroken from the top.
    return Utils::validateSubnetMask(network.netmask) && Utils::parseAddress(network.address, bits.own) &&
           Utils::parseAddress(network.netmask, bits.mask);
}

int prefixLength(uint32_t mask)
{
    int length = 0;
    for (; mask != 0; mask <<= 1)
        ++length;
    return length;
}

std::string dotted(uint32_t bits)
{
    return std::to_string(bits >> 24) + "." + std::to_string((bits >> 16) & 0xFF) + "." +
           std::to_string((bits >> 8) & 0xFF) + "." + std::to_string(bits & 0xFF);
}

}  // namespace

CameraPlace placeOf(const std::string& candidate, const CameraNetwork& network)
{
    if (candidate == kNoAddress)
        return CameraPlace::NoAddress;
    Bits bits;
    uint32_t host = 0;
    if (!readNetwork(network, bits) || !Utils::parseAddress(candidate, host))
        return CameraPlace::Outside;
    const uint32_t base = bits.own & bits.mask;
    const uint32_t broadcast = base | ~bits.mask;
    const bool inside = (host & bits.mask) == base && host != base && host != broadcast && host != bits.own;
    return inside ? CameraPlace::Inside : CameraPlace::Outside;
}

std::string networkText(const CameraNetwork& network)
{
    Bits bits;
    if (!readNetwork(network, bits))
        return "";
    return dotted(bits.own & bits.mask) + "/" + std::to_string(prefixLength(bits.mask));
}

std::string networkAddress(const CameraNetwork& network)
{
    Bits bits;
    return readNetwork(network, bits) ? dotted(bits.own & bits.mask) : std::string();
}

std::string placeTooltip(CameraPlace place, const std::string& candidate, const CameraNetwork& network)
{
    // Each enumerator has its own case and there is no default; Inside breaks to the empty text at
    // the end.
    switch (place) {
    case CameraPlace::Inside:
        break;
    case CameraPlace::NoAddress:
        return _("This camera has no address yet, so the wizard does not contact it. Turn the "
                 "recorder's DHCP server on to give it one, and Rescan.");
    case CameraPlace::Outside: {
        // Empty when the network cannot be read, which picks the message that names no network.
        const std::string known = networkText(network);
        if (known.empty())
            return fill(_("{1} is outside the camera network, so the wizard does not contact it. Set the camera to "
                          "DHCP (for example with its reset button) and Rescan."),
                        candidate);
        // TRANSLATORS: {1} is the camera's address, {2} the camera network, as 192.168.1.0/24
        return fill(_("{1} is outside the camera network {2}, so the wizard does not contact it. Set the camera to "
                      "DHCP (for example with its reset button) and Rescan."),
                    candidate, known);
    }
    }
    return "";
}

namespace {

// One address query of the interface; empty when it fails (no such interface, no IPv4 address).
std::string queried(int fd, const std::string& interfaceName, unsigned long request)
{
    ifreq query{};
    // The zeroed ifreq and the copy limit of IFNAMSIZ - 1 keep the name terminated;
    // readCameraNetwork refuses longer names before this.
    std::strncpy(query.ifr_name, interfaceName.c_str(), IFNAMSIZ - 1);
    if (ioctl(fd, request, &query) != 0)
        return "";
    char text[INET_ADDRSTRLEN] = {};
    // Address, netmask and broadcast replies share one place in the ifreq union, so ifr_addr
    // serves all three requests.
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(query.ifr_addr).sin_addr, text, sizeof text);
    return text;
}

std::string shownNetwork(const CameraNetwork& network)
{
    return network.address.empty() ? "no address" : network.address + " (" + networkText(network) + ")";
}

}  // namespace

void useCameraNetwork(const interfaces_t& cameraInterface)
{
    // Only these four fields are carried over; the MAC address is not part of a camera network.
    useCameraNetwork(CameraNetwork{cameraInterface.name, cameraInterface.address, cameraInterface.netmask,
                                   cameraInterface.broadcast});
}

void useCameraNetwork(const CameraNetwork& network)
{
    currentNetwork = network;
}

const CameraNetwork& cameraNetwork()
{
    return currentNetwork;
}

CameraNetwork readCameraNetwork(const std::string& interfaceName)
{
    CameraNetwork network{interfaceName, "", "", ""};
    UniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    // Without a socket or a usable name, only the name is filled, which callers see as no address.
    if (!fd.valid() || interfaceName.empty() || interfaceName.size() >= IFNAMSIZ)
        return network;
    network.address = queried(fd.get(), interfaceName, SIOCGIFADDR);
    // Without an address the netmask and broadcast stay empty as well, and placeOf finds no
    // inside.
    if (network.address.empty())
        return network;
    network.netmask = queried(fd.get(), interfaceName, SIOCGIFNETMASK);
    network.broadcast = queried(fd.get(), interfaceName, SIOCGIFBRDADDR);
    return network;
}

bool rereadCameraNetwork()
{
    // Falls back to eth1 while no camera interface has been found.
    const std::string name = currentNetwork.interfaceName.empty() ? kCameraInterface : currentNetwork.interfaceName;
    const CameraNetwork now = readCameraNetwork(name);
    // The address and netmask judge the cameras; the name and broadcast address only follow them.
    if (now.address == currentNetwork.address && now.netmask == currentNetwork.netmask) {
        // Stored even when unchanged, so a new broadcast address is still taken up without
        // counting as a change.
        currentNetwork = now;
        return false;
    }
    std::cout << "camera network changed: " << name << " " << shownNetwork(currentNetwork) << " -> "
              << shownNetwork(now) << std::endl;
    currentNetwork = now;
    return true;
}
