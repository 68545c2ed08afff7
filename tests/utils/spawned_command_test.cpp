// Commands run beside the main loop: traced at their end, their output read, ended at the limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <glibmm/main.h>

#include "support/stdout_capture.h"
#include "utils/main_loop_wait.h"
#include "utils/spawned_command.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Its output outlives the shell: a child still writing after the shell has gone is read to the end.
TEST(AwaitTracedCommand, ReadsTheOutputToItsEnd)
{
    StdoutCapture capture;
    EXPECT_EQ(Utils::awaitTracedCommand("(sleep 0.2; printf late) &", "step: [", 10s).status, 0);
    EXPECT_EQ(capture.finish(false), "step: [0] late\n");
}

TEST(StartTracedCommand, ReturnsAtOnceAndTracesWhenTheCommandEnds)
{
    StdoutCapture capture;
    Utils::MainLoopWait wait;
    int status = -2;
    int ticks = 0;
    // Another source of the main loop keeps running while the command does.
    sigc::connection ticking = Glib::signal_timeout().connect(
        [&ticks] {
            ++ticks;
            return true;
        },
        10);
    const auto started = Clock::now();
    Utils::startTracedCommand("sleep 0.5; echo shown", "onboard show success: [", [&](int ended) {
        status = ended;
        wait.finish();
    });
    EXPECT_LT(Clock::now() - started, 300ms);
    EXPECT_TRUE(wait.run(10s));
    ticking.disconnect();
    EXPECT_EQ(status, 0);
    EXPECT_GT(ticks, 10);
    EXPECT_EQ(capture.finish(false), "onboard show success: [0] shown\n\n");
}

// The states of the processes of the group that have not ended (an ended one waiting to be
// reaped is a zombie, "Z").
std::string runningInGroup(pid_t group)
{
    std::string running;
    FILE* ps = popen("ps -e -o pgid= -o stat=", "r");
    char line[64];
    while (ps != nullptr && std::fgets(line, sizeof line, ps) != nullptr) {
        std::istringstream fields(line);
        pid_t pgid = 0;
        std::string state;
        if (fields >> pgid >> state && pgid == group && state[0] != 'Z')
            running += state + " ";
    }
    if (ps != nullptr)
        pclose(ps);
    return running;
}

// A command still running at its limit is ended with everything it started: whatever holds
// on (its shell, a child the shell waits for, a child left behind holding the output, a
// shell that ignores SIGTERM) is gone afterwards, and the trace says how it ended.
TEST(AwaitTracedCommand, EndsTheWholeProcessGroupAtTheLimit)
{
    struct Case {
        const char* name;
        std::string command;  // PIDFILE stands for a file that receives the shell's pid
        int status;
        std::string output;
    };
    const Case cases[] = {
        {"sleeping shell", "echo $$ >PIDFILE; printf begun; sleep 30", 143, "begun"},
        {"child the shell waits for", "echo $$ >PIDFILE; sleep 30 & wait", 143, ""},
        {"child left holding the output", "echo $$ >PIDFILE; (sleep 30; echo never) & printf left", 0, "left"},
        {"shell deaf to SIGTERM", "echo $$ >PIDFILE; trap '' TERM; sleep 30", 137, ""},
    };
    constexpr auto kLimit = 1s;
    // SIGTERM's and SIGKILL's grace are two seconds each.
    constexpr auto kAtMost = kLimit + 5s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char pidFile[] = "/tmp/velnor-pid-XXXXXX";
        close(mkstemp(pidFile));
        std::string command = c.command;
        command.replace(command.find("PIDFILE"), 7, pidFile);

        StdoutCapture capture;
        const auto started = Clock::now();
        const Utils::CommandEnd end = Utils::awaitTracedCommand(command, "step: [", kLimit);
        const auto took = Clock::now() - started;
        const std::string trace = capture.finish(false);

        EXPECT_TRUE(end.atLimit);
        EXPECT_EQ(end.status, c.status);
        EXPECT_GE(took, kLimit);
        EXPECT_LT(took, kAtMost);
        const std::string ended = "command still running after 1 s, its process group ended: " + command + "\n";
        EXPECT_EQ(trace, ended + "step: [" + std::to_string(c.status) + "] " + c.output + "\n");
        std::ifstream in(pidFile);
        pid_t group = 0;
        ASSERT_TRUE(in >> group);
        EXPECT_EQ(runningInGroup(group), "");
        unlink(pidFile);
    }
}

TEST(AwaitTracedCommand, ACommandEndingInTimeIsNotAtItsLimit)
{
    StdoutCapture capture;
    const Utils::CommandEnd end = Utils::awaitTracedCommand("sleep 0.1; exit 4", "step: [", 5s);
    EXPECT_FALSE(end.atLimit);
    EXPECT_EQ(end.status, 4);
    EXPECT_EQ(capture.finish(false), "step: [4] \n");
}
