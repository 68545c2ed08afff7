// Starting and enabling, or stopping and disabling, the recorder's DHCP server.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "utils/i18n.h"

struct ServiceCommand {
    const char* line;
    const char* tracePrefix;
};

// How long one service command may run before it is ended: a restart waits for the old server
// to go and the new one to come up, and none takes this long unless it hangs.
inline constexpr std::chrono::milliseconds kServiceCommandLimit = std::chrono::minutes(5);

// The two commands, in their order, for a server that must serve (true) or must not (false).
const std::vector<ServiceCommand>& dhcpServiceCommands(bool serve);

// The first of the two commands that failed: its exit status, or that it was ended at its limit.
struct DhcpServiceOutcome {
    bool failed = false;
    int status = 0;
    bool atLimit = false;
};

// Runs both commands to their end, one after the other, each awaited in a nested main loop
// and ended when it is still running at the limit, and traces each; a failing one does not
// stop the other. Once the program has begun to end, the running one is ended with its
// process group and none follows.
DhcpServiceOutcome controlDhcpService(bool serve, std::chrono::milliseconds limit);

// What the installer is told when the server did not start (serve) or stop, in his language or
// in the trace's; empty when both commands succeeded.
std::string dhcpServiceFailureText(bool serve, const DhcpServiceOutcome& outcome, std::chrono::milliseconds limit,
                                   Language language = Language::Source);
