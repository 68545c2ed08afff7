// Outside commands run beside the main loop, so the window goes on drawing while they run.
// They are started at once and their end is seen by a child watch.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace Utils {

// How an awaited command ended.
struct CommandEnd {
    int status = -1;       // as traced
    bool atLimit = false;  // still running at its limit: its process group was ended
    std::string output;    // what it wrote, as traced
    bool cutShort = false; // still running when the program began to end: its group was ended
};

// Starts the line through the shell, in a process group of its own, and returns at once. When
// the command has ended and its output is read, traces as runTracedCommand does (the prefix,
// the status, "] ", the output; 128 plus the signal's number when a signal ended it, -1 and the
// reason when it could not be started) and hands the status to onEnd, if given.
void startTracedCommand(const std::string& line, const std::string& tracePrefix,
                        std::function<void(int status)> onEnd = {});

// The same, awaited in a nested main loop. A command still running at the limit is ended with
// its whole process group (SIGTERM, then SIGKILL for what outlives a grace), and traced with the
// status that left it.
CommandEnd awaitTracedCommand(const std::string& line, const std::string& tracePrefix,
                              std::chrono::milliseconds limit);

// The program is ending: every command awaited now is ended at once with its whole process
// group, as at its limit but with a grace of its own (SIGTERM, then SIGKILL after half a second),
// and its await returns with cutShort. What the command had not done stays undone.
void endAwaitedCommands();

// A wait status as a shell reports it: the exit code, or 128 plus the signal's number.
int shellStatus(int waitStatus);

}  // namespace Utils
