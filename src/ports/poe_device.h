// The PoE switch driver's device and its one request: a port's power, 8 bytes, port then state.
#pragma once

#include <sys/ioctl.h>

#include <cstdint>

// The switch's ports, 0 to 15 as the driver numbers them.
inline constexpr int kPoePortCount = 16;

inline constexpr const char* kPoeDevice = "/dev/poe";

// What the driver reads for one port: port first, then state, 8 bytes in all.
struct PortRequest {
    int32_t port;
    int32_t state;
};
static_assert(sizeof(PortRequest) == 8, "the driver expects 8 bytes");

// Read-write request of type 1, number 0, carrying one PortRequest.
inline constexpr unsigned long kSetPortRequest = _IOWR(1, 0, PortRequest);
static_assert(kSetPortRequest == 0xC0080100, "request number of the driver");

// Switches on the ports whose bits are set, through one opening of the device, with no trace
// and nothing else of the program touched: for a process that holds nothing but this duty.
// Returns the bits of the ports whose request was not taken (all of them without the device).
unsigned int switch_ports_on_untraced(unsigned int ports);
