// A shell command run to its end with its output, a new UUID, and the clock set to a fixed date.
#include "utils/command.h"

#include <sys/wait.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "utils/shell_start.h"

namespace Utils {

namespace {

constexpr std::size_t kReadChunk = 256;
constexpr std::size_t kUuidTextSize = 37;  // 36 characters and the NUL
// How a shell reports a command that a signal ended: 128 plus the signal's number.
constexpr int kSignalledBase = 128;
// The command's end could not be learnt (someone else reaped it): never a success.
constexpr int kNoStatus = -1;

// Waits for the shell; -1 when its end cannot be learnt.
int waitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

}  // namespace

std::string execCommand(std::string command, int& exitCode)
{
    exitCode = 0;
    ShellStart shell = startShell(command, ShellGroup::Program);
    if (!shell.failure.empty())
        throw std::runtime_error("Cannot open pipe");

    std::string result;
    char buffer[kReadChunk];
    for (;;) {
        const ssize_t count = read(shell.output.get(), buffer, sizeof buffer);
        if (count > 0)
            result.append(buffer, static_cast<std::size_t>(count));
        else if (count == 0 || errno != EINTR)
            break;
    }
    shell.output.reset();

    // A command that did not exit by itself has failed.
    const int status = waitFor(shell.pid);
    if (status == -1)
        exitCode = kNoStatus;
    else if (WIFEXITED(status))
        exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        exitCode = kSignalledBase + WTERMSIG(status);
    else
        exitCode = kNoStatus;
    return result;
}

std::string generate_uuid_v4()
{
    uuid_t uuid;
    uuid_generate_time_safe(uuid);
    char text[kUuidTextSize];
    uuid_unparse_lower(uuid, text);
    std::printf("generate uuid=%s\n", text);
    std::fflush(stdout);
    return text;
}

void setTime()
{
    std::tm local{};
    local.tm_year = 120;  // 2020
    local.tm_mon = 6;     // July
    local.tm_mday = 13;
    local.tm_hour = 6;
    local.tm_min = 2;
    local.tm_sec = 30;
    const std::time_t instant = std::mktime(&local);
    if (instant == static_cast<std::time_t>(-1))
        return;
    const timespec clock{instant, 0};
    clock_settime(CLOCK_REALTIME, &clock);
}

}  // namespace Utils
