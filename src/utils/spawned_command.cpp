// A command started in a process group of its own, its output traced, and ended at its limit.
#include "utils/spawned_command.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glibmm/main.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "utils/main_loop_wait.h"
#include "utils/shell_start.h"
#include "utils/program_ending.h"
#include "utils/unique_fd.h"

namespace Utils {

namespace {

using namespace std::chrono_literals;

constexpr int kSignalledBase = 128;
constexpr int kNotStarted = -1;
constexpr std::size_t kReadChunk = 4096;
// At its limit a command has this long after SIGTERM to end by itself, then this long after
// SIGKILL for its end to be seen (a process stuck in the kernel outlives even that).
constexpr auto kTermGrace = 2s;
constexpr auto kKillGrace = 2s;
// A program that is ending has promised to be gone within two seconds: a shorter grace.
constexpr auto kEndingTermGrace = 500ms;
constexpr auto kEndingKillGrace = 500ms;
constexpr unsigned int kGroupPollMs = 50;

// One running command: its output as it comes, and its status once it has ended.
struct Running {
    std::string prefix;
    std::function<void(int)> onEnd;
    pid_t pid = 0;
    UniqueFd output;
    sigc::connection outputWatch;
    std::string text;
    bool outputEnded = false;
    bool exited = false;
    bool traced = false;
    int status = kNotStarted;

    void endIfDone()
    {
        if (!outputEnded || !exited || traced)
            return;
        traced = true;
        std::cout << prefix << status << "] " << text << std::endl;
        if (onEnd)
            onEnd(status);
        onEnd = nullptr;
    }

    // Stops reading: whatever still holds the output's other end is no longer waited for.
    void leaveOutput()
    {
        outputWatch.disconnect();
        output.reset();
        outputEnded = true;
    }
};

std::shared_ptr<Running> start(const std::string& line, const std::string& tracePrefix,
                               std::function<void(int status)> onEnd)
{
    auto running = std::make_shared<Running>();
    running->prefix = tracePrefix;
    running->onEnd = std::move(onEnd);
    // A group of its own, so that what the command starts in turn can be ended with it.
    ShellStart shell = startShell(line, ShellGroup::OwnGroup);
    if (!shell.failure.empty()) {
        running->text = shell.failure;
        running->outputEnded = running->exited = true;
        running->endIfDone();
        return running;
    }
    running->pid = shell.pid;
    const int outputFd = shell.output.get();
    running->output = std::move(shell.output);

    running->outputWatch = Glib::signal_io().connect(
        [running](Glib::IOCondition) {
            char buffer[kReadChunk];
            const ssize_t count = read(running->output.get(), buffer, sizeof buffer);
            if (count > 0) {
                running->text.append(buffer, static_cast<std::size_t>(count));
                return true;
            }
            running->output.reset();
            running->outputEnded = true;
            running->endIfDone();
            return false;
        },
        outputFd, Glib::IO_IN | Glib::IO_HUP | Glib::IO_ERR);
    Glib::signal_child_watch().connect(
        [running](GPid /*child*/, int waitStatus) {
            running->status = shellStatus(waitStatus);
            running->exited = true;
            running->endIfDone();
        },
        running->pid);
    return running;
}

// Whether a process of the group still runs. One that has ended but waits to be reaped does
// not count: an orphan's parent (some containers' first process) may take its time with that.
bool groupRunning(pid_t group)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // After the command name, which may hold anything, in its parentheses: state, ppid, pgrp.
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        char state = 'Z';
        pid_t parent = 0;
        pid_t pgrp = 0;
        if (fields >> state >> parent >> pgrp && pgrp == group && state != 'Z')
            return true;
    }
    return false;
}

// Nothing of the command is left: its shell has been reaped and its group has no running member.
bool groupGone(const Running& running)
{
    return running.exited && !groupRunning(running.pid);
}

// Runs the main loop until nothing of the command is left, or the grace has passed.
bool awaitGroupEnd(const std::shared_ptr<Running>& running, std::chrono::milliseconds grace)
{
    MainLoopWait wait;
    sigc::connection polling = Glib::signal_timeout().connect(
        [running, &wait] {
            if (groupGone(*running))
                wait.finish();
            return !wait.finished();
        },
        kGroupPollMs);
    const bool gone = groupGone(*running) || wait.run(grace);
    polling.disconnect();
    return gone;
}

// Ends what is left of the command: its group, SIGTERM first, SIGKILL for what outlives the grace.
void endGroup(const std::shared_ptr<Running>& running, std::chrono::milliseconds termGrace,
              std::chrono::milliseconds killGrace)
{
    // Its shell may have ended already while a child of it holds on: the group is what is left.
    kill(-running->pid, SIGTERM);
    if (!awaitGroupEnd(running, termGrace)) {
        kill(-running->pid, SIGKILL);
        awaitGroupEnd(running, killGrace);
    }
    // Traced now, with what it wrote so far: a process outside the group may hold the output.
    running->leaveOutput();
    running->exited = true;
    running->endIfDone();
}

// The awaits in progress, innermost last, so that the program's end can cut them short.
struct Awaited {
    MainLoopWait wait;
    int status = kNotStarted;
    bool cutShort = false;
};
std::vector<Awaited*> awaitsInProgress;

}  // namespace

void endAwaitedCommands()
{
    for (Awaited* awaited : awaitsInProgress) {
        awaited->cutShort = true;
        awaited->wait.finish();
    }
}

int shellStatus(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return kSignalledBase + WTERMSIG(waitStatus);
    return kNotStarted;
}

void startTracedCommand(const std::string& line, const std::string& tracePrefix,
                        std::function<void(int status)> onEnd)
{
    start(line, tracePrefix, std::move(onEnd));
}

CommandEnd awaitTracedCommand(const std::string& line, const std::string& tracePrefix,
                              std::chrono::milliseconds limit)
{
    CommandEnd end;
    // Nothing starts once the program has begun to end.
    if (program_ending()) {
        std::cout << "command not started, the program is ending: " << line << std::endl;
        end.cutShort = true;
        return end;
    }
    // Shared with the command's end, which may come after this frame is gone.
    auto awaited = std::make_shared<Awaited>();
    const std::shared_ptr<Running> running = start(line, tracePrefix, [awaited](int ended) {
        awaited->status = ended;
        awaited->wait.finish();
    });
    awaitsInProgress.push_back(awaited.get());
    const bool ended = awaited->wait.run(limit) && !awaited->cutShort;
    awaitsInProgress.erase(std::find(awaitsInProgress.begin(), awaitsInProgress.end(), awaited.get()));
    if (awaited->cutShort && !running->traced) {
        end.cutShort = true;
        std::cout << "command ended with the program, its process group ended: " << line << std::endl;
        endGroup(running, kEndingTermGrace, kEndingKillGrace);
    } else if (!ended && !running->traced) {
        end.atLimit = true;
        std::cout << "command still running after "
                  << std::chrono::duration_cast<std::chrono::seconds>(limit).count()
                  << " s, its process group ended: " << line << std::endl;
        endGroup(running, kTermGrace, kKillGrace);
    }
    end.status = running->status;
    end.output = running->text;
    return end;
}

}  // namespace Utils
