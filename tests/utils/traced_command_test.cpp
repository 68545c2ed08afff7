// A traced command's prefix, status and output, and a shell that cannot start.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <glibmm/main.h>

#include "support/chosen_language.h"
#include "support/stdout_capture.h"
#include "utils/spawned_command.h"
#include "utils/traced_command.h"

// The runner that blocks and the one awaited in the main loop trace alike.
TEST(RunTracedCommand, TracesPrefixStatusAndOutputWhateverTheStatus)
{
    struct Case {
        const char* command;
        int status;
        std::string trace;
    };
    const Case cases[] = {
        {"echo done", 0, "step: [0] done\n\n"},
        {"printf partial; exit 3", 3, "step: [3] partial\n"},
        {"no-such-program-velnor 2>/dev/null", 127, "step: [127] \n"},
        // The service and keyboard traces show a command a signal ended as a failure.
        {"printf half; kill -KILL $$", 137, "step: [137] half\n"},
        {"kill -TERM $$", 143, "step: [143] \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        StdoutCapture blocking;
        EXPECT_EQ(Utils::runTracedCommand(c.command, "step: ["), c.status);
        EXPECT_EQ(blocking.finish(false), c.trace);
        StdoutCapture awaited;
        EXPECT_EQ(Utils::awaitTracedCommand(c.command, "step: [", std::chrono::seconds(10)).status, c.status);
        EXPECT_EQ(awaited.finish(false), c.trace);
    }
}

// Runs in a child of the death test: its exit status tells what the trace said.
[[noreturn]] static void traceWithoutFreeDescriptors()
{
    StdoutCapture capture;  // takes its descriptors before the limit
    rlimit before{};
    getrlimit(RLIMIT_NOFILE, &before);
    int firstFree = 0;
    while (fcntl(firstFree, F_GETFD) != -1)
        ++firstFree;
    // Every descriptor below the limit is taken, so no pipe can be made.
    const rlimit none{static_cast<rlim_t>(firstFree), before.rlim_max};
    setrlimit(RLIMIT_NOFILE, &none);
    const int status = Utils::runTracedCommand("true", "service: [");
    setrlimit(RLIMIT_NOFILE, &before);  // reading the capture back needs a descriptor
    const bool traced = capture.text() == "service: [-1] Cannot open pipe\n";
    std::_Exit(status == -1 && traced ? 0 : 1);
}

TEST(RunTracedCommandDeathTest, AShellThatCannotStartIsTracedNotThrown)
{
    EXPECT_EXIT(traceWithoutFreeDescriptors(), testing::ExitedWithCode(0), "");
}

// Runs in a child of the death test, with German chosen: a service command that cannot be
// started for want of a descriptor is traced with the system's reason in English.
[[noreturn]] static void traceUnstartableServiceInGerman()
{
    StdoutCapture capture;
    const ChosenLanguage german("de");
    if (!ChosenLanguage::systemTranslates(EMFILE, "Too many open files")) {
        std::fprintf(stderr, "the C library's German catalogue is missing: the test would prove nothing\n");
        std::_Exit(2);
    }
    // The main context's own descriptors are made while there are some to make.
    Glib::MainContext::get_default()->iteration(false);
    rlimit before{};
    getrlimit(RLIMIT_NOFILE, &before);
    int firstFree = 0;
    while (fcntl(firstFree, F_GETFD) != -1)
        ++firstFree;
    const rlimit none{static_cast<rlim_t>(firstFree), before.rlim_max};
    setrlimit(RLIMIT_NOFILE, &none);
    const Utils::CommandEnd end =
        Utils::awaitTracedCommand("/etc/init.d/isc-dhcp-server restart", "dhcp service restart success: [",
                                  std::chrono::seconds(10));
    setrlimit(RLIMIT_NOFILE, &before);
    const std::string trace = capture.text();
    const bool traced =
        trace == "dhcp service restart success: [-1] cannot make the pipe for /bin/sh: Too many open files\n";
    if (!traced)
        std::fprintf(stderr, "traced: %s", trace.c_str());
    std::_Exit(end.status == -1 && !end.atLimit && traced ? 0 : 1);
}

TEST(AwaitTracedCommandDeathTest, ACommandThatCannotStartIsTracedWithTheReasonInEnglish)
{
    EXPECT_EXIT(traceUnstartableServiceInGerman(), testing::ExitedWithCode(0), "");
}
