// Arriving at the camera page: the DHCP service, the PoE power cycle checked, the countdown to the scan.
#include "app/camera_page_entry.h"

#include <iostream>
#include <string>

#include "app/scan_progress.h"
#include "app/widgets.h"
#include "network/dhcp_page.h"
#include "ports/poe.h"
#include "record/save_record.h"
#include "utils/i18n.h"
#include "utils/program_ending.h"
#include "waits/dhcp_service_wait.h"

namespace {

// Every port off and on again through one opening of the device, asked once more should the
// switch refuse. False when it still refused; the trace says whether a port may be off.
bool powerCycle()
{
    if (cycle_switchports())
        return true;
    std::cout << "power cycle refused, asked once more" << std::endl;
    if (cycle_switchports())
        return true;
    std::cout << (ports_may_be_off() ? "power cycle failed: a PoE port may still be off"
                                     : "power cycle failed: every PoE port on")
              << std::endl;
    return false;
}

std::string powerCycleFailureText()
{
    if (ports_may_be_off())
        return _("Not every PoE port could be switched on again after the cameras' restart: the PoE switch "
                 "refused. The cameras on those ports stay dark until it powers them.");
    return _("The cameras could not be restarted: the PoE switch refused. Every port is on; a camera that did "
             "not restart still runs with its old network settings.");
}

}  // namespace

void enter_camera_page(NetworkConfig& nc)
{
    const Glib::ustring before = label_record->get_text();
    // Whether the server started or not, the scan follows: cameras at static addresses answer.
    run_dhcp_service(dhcp_switched_on());
    // A signal during the service's command: no power cycle and no countdown for a closing program.
    if (program_ending())
        return;
    if (!powerCycle()) {
        // Beside what the service's commands have just said there, if anything.
        const Glib::ustring told = label_record->get_text();
        const std::string failure = powerCycleFailureText();
        // TRANSLATORS: {1} is what went wrong first, {2} what went wrong after it
        tell(label_record, told != before && !told.empty() ? fill(_("{1} {2}"), told.raw(), failure) : failure,
             true);
    }
    run_scan_progress(nc.network1.broadcast, kEntryScanTickMs);
}
