#include "app/camera_page_entry.h"

#include "app/dhcp_service_wait.h"
#include "app/scan_progress.h"
#include "discovery/poe.h"
#include "network/dhcp_page.h"

void enter_camera_page(NetworkConfig& nc)
{
    // Whether the server started or not, the scan follows: cameras at static addresses answer.
    run_dhcp_service(dhcp_switched_on());
    throttle_switchports(0);
    throttle_switchports(1);
    run_scan_progress(nc.network1.broadcast, kEntryScanTickMs);
}
