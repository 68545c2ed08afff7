// The driver's port request on /dev/poe, and every port switched on again at exit.
#include "ports/poe.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>

#include "ports/poe_device.h"
#include "ports/power_keeper.h"
#include "utils/error_text.h"
#include "utils/unique_fd.h"

namespace {

// One bit per port whose off request reached the device and that has not been taken back on.
unsigned int portsOff = 0;

// The device's requests, as made through one opening of it.
using Requests = std::vector<PortRequest>;

Requests everyPort(int32_t state)
{
    Requests requests;
    for (int32_t port = 0; port < kPoePortCount; ++port)
        requests.push_back({port, state});
    return requests;
}

// Opens the device once for the requests, in their order; a request the driver refuses is
// traced and the others are still made. True when every request was taken. The switch is
// asked first and the trace written after: a trace that cannot be written must not keep a
// port off.
bool makeRequests(const Requests& requests)
{
    // The keeper hears of an off request before it can reach a port.
    if (std::any_of(requests.begin(), requests.end(), [](const PortRequest& request) { return request.state == 0; }))
        tell_power_keeper(KeeperNote::PortsMayBeOff);
    // Close-on-exec: a command started meanwhile must not hold the switch's device.
    UniqueFd device(open(kPoeDevice, O_RDWR | O_CLOEXEC));
    const int openError = errno;
    std::ostringstream trace;
    trace << "fd: " << device.get() << "\n";
    // Without the device there is nothing to ask: sixteen requests on no descriptor would only
    // fail sixteen times.
    if (!device.valid()) {
        trace << "cannot open " << kPoeDevice << ": " << Utils::errorText(openError) << "\n";
        // Nothing reached a port: what the keeper knew before holds again.
        if (portsOff == 0)
            tell_power_keeper(KeeperNote::EveryPortOn);
        std::cout << trace.str() << std::flush;
        return false;
    }
    trace << "cmd: " << static_cast<int32_t>(kSetPortRequest) << "\n";

    bool allTaken = true;
    for (PortRequest request : requests) {
        const int32_t port = request.port;
        const int ret = ioctl(device.get(), kSetPortRequest, &request);
        trace << "ret: " << ret << "\n";
        // A refused off request may still have cut the power; only a taken on request restores it.
        if (request.state == 0)
            portsOff |= 1u << port;
        else if (ret == 0)
            portsOff &= ~(1u << port);
        allTaken = allTaken && ret == 0;
    }
    if (portsOff == 0)
        tell_power_keeper(KeeperNote::EveryPortOn);
    std::cout << trace.str() << std::flush;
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
    return makeRequests(everyPort(state));
}

bool switch_port(int port, int state)
{
    if (state > 1 || port < 0 || port >= kPoePortCount)
        return false;
    return makeRequests({{port, state}});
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

bool cycle_switchports()
{
    Requests requests = everyPort(0);
    const Requests on = everyPort(1);
    requests.insert(requests.end(), on.begin(), on.end());
    return makeRequests(requests);
}
