// The DHCP service's commands awaited, the dialog after half a second, and the red line on failure.
#include "waits/dhcp_service_wait.h"

#include <glibmm/main.h>

#include <iostream>
#include <string>

#include "app/widgets.h"
#include "network/dhcp_service.h"
#include "utils/i18n.h"
#include "utils/message_line.h"
#include "utils/program_ending.h"
#include "waits/camera_work.h"
#include "waits/wait_dialog.h"

namespace {

// Quick commands need no dialog; slower ones show it, so the installer sees why nothing moves.
constexpr unsigned int kShowDialogAfterMs = 500;
// The bar moves while the commands run: the installer sees that the recorder has not hung.
constexpr unsigned int kPulseMs = 100;

// The failure this sequence last put on the message line, so that a later success takes away
// only that and never another message (a saved record's) written there since.
std::string shownFailure;

// `traced` is the failure in the trace's words, `failure` in the installer's language.
void showOutcome(const std::string& traced, const std::string& failure)
{
    if (failure.empty()) {
        if (!shownFailure.empty() && label_record->get_text() == shownFailure)
            tell(label_record, "", false);
        shownFailure.clear();
        return;
    }
    std::cout << "dhcp service failed: " << traced << std::endl;
    tell(label_record, failure, true);
    shownFailure = failure;
}

}  // namespace

void run_dhcp_service(bool serve)
{
    DhcpServiceOutcome outcome;
    {
        // From the start, not from when the dialog shows: a press meanwhile starts nothing.
        HeldInput hold;
        label_dhcp_service->set_text(serve ? _("Starting the DHCP server…") : _("Stopping the DHCP server…"));
        sigc::connection showing = Glib::signal_timeout().connect(
            [] {
                show_wait_dialog(dialog_dhcp_service);
                return false;
            },
            kShowDialogAfterMs);
        sigc::connection pulsing = Glib::signal_timeout().connect(
            [] {
                progressbar_dhcp_service->pulse();
                return true;
            },
            kPulseMs);
        outcome = controlDhcpService(serve, kServiceCommandLimit);
        pulsing.disconnect();
        showing.disconnect();
        dialog_dhcp_service->hide();
    }
    // The window has gone for a program that is ending: nothing to show.
    if (program_ending())
        return;
    showOutcome(dhcpServiceFailureText(serve, outcome, kServiceCommandLimit),
                dhcpServiceFailureText(serve, outcome, kServiceCommandLimit, Language::Installer));
}

bool on_dialog_dhcp_service_key_press_event(GdkEventKey* event)
{
    return event->keyval == GDK_KEY_Escape;
}

bool on_dialog_dhcp_service_delete_event(GdkEventAny* /*event*/)
{
    return true;
}
