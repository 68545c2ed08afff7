// The program's children start with the LANGUAGE the program itself was started with.
// That holds whatever language the wizard has spoken since.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/stdout_capture.h"
#include "utils/command.h"
#include "utils/i18n.h"
#include "utils/main_loop_wait.h"
#include "utils/spawned_command.h"
#include "utils/traced_command.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kShowLanguage = "printf %s \"${LANGUAGE-none}\"";

// Runs in a process of its own (the death test's): started with the given LANGUAGE (nullptr:
// none), the program speaks German, then each runner's child tells its LANGUAGE. Exits 0 when
// every child saw the starting one and the program still speaks German; otherwise says why.
[[noreturn]] void childrenSeeTheStartingLanguage(const char* starting)
{
    if (starting != nullptr)
        setenv("LANGUAGE", starting, 1);
    else
        unsetenv("LANGUAGE");
    speakLanguage("de");
    const std::string seen = starting != nullptr ? starting : "none";

    StdoutCapture capture;
    int status = -1;
    const std::string blocking = Utils::execCommand(kShowLanguage, status);
    Utils::runTracedCommand(kShowLanguage, "traced: [");
    Utils::awaitTracedCommand(kShowLanguage, "awaited: [", 10s);
    Utils::MainLoopWait started;
    Utils::startTracedCommand(kShowLanguage, "started: [", [&started](int) { started.finish(); });
    started.run(10s);
    const std::string traces = capture.finish(false);

    const std::string expected = "traced: [0] " + seen + "\nawaited: [0] " + seen + "\nstarted: [0] " + seen + "\n";
    const char* own = std::getenv("LANGUAGE");
    const bool right = blocking == seen && traces == expected && own != nullptr && std::string(own) == "de";
    if (!right)
        std::fprintf(stderr, "execCommand: \"%s\"\ntraces:\n%sthe program's own: %s\n", blocking.c_str(),
                     traces.c_str(), own != nullptr ? own : "none");
    std::_Exit(right ? 0 : 1);
}

}  // namespace

// Every way the program starts a command (the blocking runner of the DHCP server's check, the
// awaited service commands, the keyboard's requests that nothing waits for).
TEST(ChildEnvironment, ChildrenSeeOnlyTheLanguageTheProgramWasStartedWith)
{
    // A process of its own for each case, started afresh: the program notes its starting
    // LANGUAGE once, and a forked copy of this one could have noted it already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* starting : {static_cast<const char*>(nullptr), "fr:en"}) {
        SCOPED_TRACE(starting != nullptr ? starting : "none");
        EXPECT_EXIT(childrenSeeTheStartingLanguage(starting), testing::ExitedWithCode(0), "");
    }
}
