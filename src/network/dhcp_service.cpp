// The DHCP service's commands run in turn, and the message when one failed or had to be ended.
#include "network/dhcp_service.h"

#include "utils/program_ending.h"
#include "utils/spawned_command.h"

namespace {

// "5 minutes", "1 minute", "90 seconds".
std::string durationText(std::chrono::milliseconds duration, Language language)
{
    using namespace std::chrono;
    if (duration % minutes(1) == milliseconds(0)) {
        const long long n = duration_cast<minutes>(duration).count();
        return fill(pluralIn(language, "{1} minute", "{1} minutes", n), std::to_string(n));
    }
    const long long n = duration_cast<seconds>(duration).count();
    return fill(pluralIn(language, "{1} second", "{1} seconds", n), std::to_string(n));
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
        // Ended with the program: no second command follows, and there is nobody left to tell.
        if (end.cutShort || program_ending())
            break;
        if (!outcome.failed && (end.atLimit || end.status != 0))
            outcome = {true, end.status, end.atLimit};
    }
    return outcome;
}

std::string dhcpServiceFailureText(bool serve, const DhcpServiceOutcome& outcome, std::chrono::milliseconds limit,
                                   Language language)
{
    if (!outcome.failed)
        return {};
    if (outcome.atLimit)
        // TRANSLATORS: {1} is how long the command ran, as "5 minutes"
        return fill(serve ? textIn(language, "The DHCP server did not start (its command was ended after {1}): "
                                             "see the recorder's log")
                          : textIn(language, "The DHCP server did not stop (its command was ended after {1}): "
                                             "see the recorder's log"),
                    durationText(limit, language));
    // TRANSLATORS: {1} is the command's exit status, a number
    return fill(serve ? textIn(language, "The DHCP server did not start (status {1}): see the recorder's log")
                      : textIn(language, "The DHCP server did not stop (status {1}): see the recorder's log"),
                std::to_string(outcome.status));
}
