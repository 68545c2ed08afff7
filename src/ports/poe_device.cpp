// Switching ports on through the device with nothing else of the program touched.
#include "ports/poe_device.h"

#include <fcntl.h>
#include <unistd.h>

unsigned int switch_ports_on_untraced(unsigned int ports)
{
    const int device = open(kPoeDevice, O_RDWR | O_CLOEXEC);
    if (device < 0)
        return ports;
    unsigned int refused = 0;
    for (int32_t port = 0; port < kPoePortCount; ++port) {
        if ((ports & (1u << port)) == 0)
            continue;
        PortRequest request{port, 1};
        if (ioctl(device, kSetPortRequest, &request) != 0)
            refused |= 1u << port;
    }
    close(device);
    return refused;
}
