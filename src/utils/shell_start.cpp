// Starting /bin/sh -c for a command line with posix_spawn, its output read through a pipe.
#include "utils/shell_start.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

#include "utils/child_environment.h"
#include "utils/error_text.h"

namespace Utils {

namespace {

constexpr const char* kShell = "/bin/sh";
constexpr int kFirstOtherDescriptor = STDERR_FILENO + 1;

// Owners of posix_spawn's two descriptions, destroyed however the start ends.
struct SpawnActions {
    posix_spawn_file_actions_t value;
    SpawnActions() { posix_spawn_file_actions_init(&value); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&value); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
};

struct SpawnAttributes {
    posix_spawnattr_t value;
    SpawnAttributes() { posix_spawnattr_init(&value); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&value); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

}  // namespace

ShellStart startShell(const std::string& line, ShellGroup group)
{
    ShellStart started;
    int ends[2];
    // Close-on-exec: no other command started meanwhile inherits either end.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        started.failure = std::string("cannot make the pipe for ") + kShell + ": " + errorText(errno);
        return started;
    }
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);

    SpawnActions actions;
    posix_spawn_file_actions_adddup2(&actions.value, writeEnd.get(), STDOUT_FILENO);
    if (group == ShellGroup::OwnGroup) {
        posix_spawn_file_actions_addopen(&actions.value, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        // A command that may outlive its wait holds nothing of the program's open.
        posix_spawn_file_actions_addclosefrom_np(&actions.value, kFirstOtherDescriptor);
    }

    SpawnAttributes attributes;
    // The program's own handling of these signals is not the command's.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int handled : {SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&defaults, handled);
    posix_spawnattr_setsigdefault(&attributes.value, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes.value, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (group == ShellGroup::OwnGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attributes.value, 0);
    }
    posix_spawnattr_setflags(&attributes.value, flags);

    const ChildEnvironment environment;
    std::string shell = kShell;
    std::string option = "-c";
    std::string command = line;
    char* arguments[] = {shell.data(), option.data(), command.data(), nullptr};
    pid_t pid = -1;
    const int error = posix_spawn(&pid, kShell, &actions.value, &attributes.value, arguments, environment.get());
    if (error != 0) {
        started.failure = std::string("cannot start ") + kShell + ": " + errorText(error);
        return started;
    }
    started.pid = pid;
    started.output = std::move(readEnd);
    return started;
}

}  // namespace Utils
