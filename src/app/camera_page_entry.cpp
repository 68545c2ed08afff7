// Arriving at the camera page: the DHCP service's command, the PoE power cycle, the countdown.
#include "app/camera_page_entry.h"

#include "app/scan_progress.h"
#include "network/dhcp_page.h"
#include "ports/poe.h"
#include "utils/program_ending.h"
#include "waits/dhcp_service_wait.h"

void enter_camera_page(NetworkConfig& nc)
{
    // Whether the server started or not, the scan follows: cameras at static addresses answer.
    run_dhcp_service(dhcp_switched_on());
    // A signal during the service's command: no power cycle and no countdown for a closing program.
    if (program_ending())
        return;
    throttle_switchports(0);
    throttle_switchports(1);
    run_scan_progress(nc.network1.broadcast, kEntryScanTickMs);
}
