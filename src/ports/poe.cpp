// The driver's port request on /dev/poe, and every port switched on again at exit.
#include "ports/poe.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "utils/error_text.h"
#include "utils/unique_fd.h"

namespace {

constexpr const char* kPoeDevice = "/dev/poe";

// What the driver reads for one port: port first, then state, 8 bytes in all.
struct PortRequest {
    int32_t port;
    int32_t state;
};
static_assert(sizeof(PortRequest) == 8, "the driver expects 8 bytes");

// Read-write request of type 1, number 0, carrying one PortRequest.
constexpr unsigned long kSetPortRequest = _IOWR(1, 0, PortRequest);
static_assert(kSetPortRequest == 0xC0080100, "request number of the driver");

// One bit per port whose off request reached the device and that has not been taken back on.
unsigned int portsOff = 0;

// Opens the device once for the ports first to last - 1; a port the driver refuses is traced
// and the others are still set. True when every request was taken.
bool setPorts(int32_t first, int32_t last, int32_t state)
{
    // Close-on-exec: a command started meanwhile must not hold the switch's device.
    UniqueFd device(open(kPoeDevice, O_RDWR | O_CLOEXEC));
    std::cout << "fd: " << device.get() << std::endl;
    // Without the device there is nothing to ask: sixteen requests on no descriptor would only
    // fail sixteen times.
    if (!device.valid()) {
        std::cout << "cannot open " << kPoeDevice << ": " << Utils::errorText(errno) << std::endl;
        return false;
    }
    std::cout << "cmd: " << static_cast<int32_t>(kSetPortRequest) << std::endl;

    bool allTaken = true;
    for (int32_t port = first; port < last; ++port) {
        PortRequest request{port, state};
        const int ret = ioctl(device.get(), kSetPortRequest, &request);
        std::cout << "ret: " << ret << std::endl;
        // A refused off request may still have cut the power; only a taken on request restores it.
        if (state == 0)
            portsOff |= 1u << port;
        else if (ret == 0)
            portsOff &= ~(1u << port);
        allTaken = allTaken && ret == 0;
    }
    return allTaken;
}

void switchPortsOnAtExit()
{
    if (ports_may_be_off())
        throttle_switchports(1);
}

}  // namespace

bool throttle_switchports(int state)
{
    if (state > 1)
        return false;
    return setPorts(0, kPoePortCount, state);
}

bool switch_port(int port, int state)
{
    if (state > 1 || port < 0 || port >= kPoePortCount)
        return false;
    return setPorts(port, port + 1, state);
}

bool ports_may_be_off()
{
    return portsOff != 0;
}

void keep_ports_on_at_exit()
{
    static const bool registered = std::atexit(&switchPortsOnAtExit) == 0;
    (void)registered;
}
