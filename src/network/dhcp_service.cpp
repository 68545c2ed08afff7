#include "network/dhcp_service.h"

#include "utils/spawned_command.h"

namespace {

// "5 minutes", "1 minute", "90 seconds".
std::string durationText(std::chrono::milliseconds duration)
{
    using namespace std::chrono;
    const auto count = [](long long n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    if (duration % minutes(1) == milliseconds(0))
        return count(duration_cast<minutes>(duration).count(), "minute");
    return count(duration_cast<seconds>(duration).count(), "second");
}

}  // namespace

const std::vector<ServiceCommand>& dhcpServiceCommands(bool serve)
{
    static const std::vector<ServiceCommand> start = {
        {"/etc/init.d/isc-dhcp-server restart", "dhcp service restart success: ["},
        {"systemctl enable isc-dhcp-server.service", "dhcp service enable success: ["},
    };
    static const std::vector<ServiceCommand> stop = {
        {"/etc/init.d/isc-dhcp-server stop", "dhcp service stop success: ["},
        {"systemctl disable isc-dhcp-server.service", "dhcp service disable success: ["},
    };
    return serve ? start : stop;
}

DhcpServiceOutcome controlDhcpService(bool serve, std::chrono::milliseconds limit)
{
    // "success" in the trace is the wording the logs have always had; the status tells. Each
    // is awaited in the main loop: a restart may take its time, the window goes on drawing.
    DhcpServiceOutcome outcome;
    for (const ServiceCommand& command : dhcpServiceCommands(serve)) {
        const Utils::CommandEnd end = Utils::awaitTracedCommand(command.line, command.tracePrefix, limit);
        if (!outcome.failed && (end.atLimit || end.status != 0))
            outcome = {true, end.status, end.atLimit};
    }
    return outcome;
}

std::string dhcpServiceFailureText(bool serve, const DhcpServiceOutcome& outcome,
                                   std::chrono::milliseconds limit)
{
    if (!outcome.failed)
        return {};
    const std::string why = outcome.atLimit ? "its command was ended after " + durationText(limit)
                                            : "status " + std::to_string(outcome.status);
    return std::string("The DHCP server did not ") + (serve ? "start" : "stop") + " (" + why +
           "): see the recorder's log";
}
