// The plan of fixed addresses: the camera on port N at "first + N - 1".
// Every address is checked before anything is sent, and the plan gives the order in which the
// cameras move.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "camera/address_entries.h"
#include "network/camera_network.h"

// A row of the camera list as the plan reads it.
struct PlanCamera {
    std::string model;
    std::string mac;
    std::string address;
    std::string status;  // "Connected", "Need Password", ...
    std::string port;    // as the list shows it, "1" to "16"; empty until Find Ports placed it
};

// What the installer gives every camera; the address is the first port's.
struct PlanSettings {
    std::string first;
    std::string mask;
    std::string gateway;
    std::string dns;  // may stay empty: nothing is sent for it then
};

// Why a camera of the list gets no line.
enum class LeftOut {
    NoPort,        // Find Ports has not placed it
    NotConnected,  // no login the wizard holds opens it
    NotReached,    // its address is not a host of the camera network
};

// What is wrong with a line's new address; None when it may be given.
enum class LineProblem {
    None,
    Invalid,           // beyond the last address there is
    OutsideNetwork,    // not in eth1's network
    NetworkAddress,    // the camera network's own address
    BroadcastAddress,  // the camera network's broadcast address
    RecorderAddress,   // eth1's own
    InDhcpPool,        // the recorder's DHCP server may hand it out
    SameAddress,       // another line gives it too
    HeldByCamera,      // a listed camera that keeps it holds it (`holder`)
    HeldByDevice,      // another device on eth1 answers at it (`holder`: its MAC)
    SwapCycle,         // cameras that would take each other's addresses (`holder`: the cycle)
};

struct PlanLine {
    std::size_t camera = 0;  // index in the cameras given
    int port = 0;            // 1 to 16
    std::string target;
    LineProblem problem = LineProblem::None;
    std::string holder;  // who stands in the way, for the line's reason
    int wave = 0;        // the cameras of wave 0 move first, then those of wave 1, ...
    int after = -1;      // the line whose camera holds this target now and must move first
};

struct AddressPlan {
    std::vector<PlanLine> lines;                     // by port
    std::vector<std::pair<std::size_t, LeftOut>> leftOut;  // in list order
    std::optional<std::string> settingsRefusal;      // a setting that is no address, in the installer's language

    // Every line may be given and the settings are sound.
    bool sound() const;
    // The waves, each the lines that may move side by side, in order.
    std::vector<std::vector<std::size_t>> waves() const;
};

// Addresses on eth1 that answered the probe, with the MAC that answered (upper case).
using HeldAddresses = std::map<std::string, std::string>;

// The plan for the list's cameras: each "Connected" camera with a port at first + port - 1,
// every address checked against eth1's network, the DHCP pool while it serves, the listed
// cameras that keep their addresses and the devices that answered the probe (a camera that
// answers at its own target stands in nobody's way). Cameras move in waves so that none moves
// onto an address another still holds; a cycle of cameras swapping addresses is refused.
AddressPlan planAddresses(const std::vector<PlanCamera>& cameras, const PlanSettings& settings,
                          const CameraNetwork& network, const DhcpPool& pool, const HeldAddresses& held = {});

// A first address with room for sixteen ports inside eth1's network, past the recorder's own
// address and outside the pool while it serves, on which no listed camera stands in the way;
// a round one (ending in 1 after a multiple of ten) when there is one. Empty when the network
// has no room for sixteen.
std::string defaultFirstAddress(const std::vector<PlanCamera>& cameras, const CameraNetwork& network,
                                const DhcpPool& pool);

// Why a camera was left out, and why a line is refused, for the dialog (installer's language).
std::string leftOutReason(LeftOut reason);
std::string problemReason(const PlanLine& line);

// The port's number from the list's text; 0 when it holds none from 1 to 16.
int portNumber(const std::string& text);

// The preview for the dialog as markup, one line per port: "Port 6: LAB-IPC-2100
// (02:56:4C:00:00:02)  192.168.1.105 → 192.168.1.16", a refused line in red with its reason.
std::string previewMarkup(const AddressPlan& plan, const std::vector<PlanCamera>& cameras);
// "Left out: 192.168.1.120 (02:56:4C:00:00:01) (no port found), …"; empty when none is.
std::string leftOutText(const AddressPlan& plan, const std::vector<PlanCamera>& cameras);
