// The power keeper's decisions from the wizard's notes, and the process it is.
// The process is shown on a stand-in wizard where there is no switch.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ports/power_keeper.h"

using namespace std::chrono_literals;

TEST(KeeperDuties, SwitchesEveryPortOnUnlessTheWizardEndedCleanlyWithEveryPortOn)
{
    struct Case {
        const char* notes;  // as the wizard sent them
        bool switchOn;
    };
    const Case cases[] = {
        {"", true},      // killed before it said anything
        {"e", false},    // ended cleanly, never switched a port
        {"o", true},     // killed with a port off
        {"oe", true},    // ended through exit with a port still off
        {"one", false},  // every port on again, then a clean end
        {"on", true},    // every port on again, then killed: who knows what followed
        {"onoe", true},  // a second run switched a port off again
        {"onone", false},
        {"o?n!e", false},  // a byte that is no note changes nothing
    };
    for (const Case& c : cases) {
        KeeperDuties duties;
        duties.heard(c.notes);
        EXPECT_EQ(duties.mustSwitchPortsOn(), c.switchOn) << '"' << c.notes << '"';
    }
    // Notes may come in any pieces.
    KeeperDuties pieces;
    pieces.heard("o");
    pieces.heard("n");
    pieces.heard("e");
    EXPECT_FALSE(pieces.mustSwitchPortsOn());
}

namespace {

std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fields of /proc/PID/stat after the command's name: state first.
std::vector<std::string> statFields(pid_t pid)
{
    const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::vector<std::string> all;
    for (std::string field; fields >> field;)
        all.push_back(field);
    return all;
}

pid_t childOf(pid_t parent)
{
    for (int attempt = 0; attempt < 500; ++attempt) {
        FILE* ps = popen(("ps -o pid= --ppid " + std::to_string(parent)).c_str(), "r");
        pid_t child = 0;
        const bool found = ps != nullptr && std::fscanf(ps, "%d", &child) == 1;
        if (ps != nullptr)
            pclose(ps);
        if (found)
            return child;
        std::this_thread::sleep_for(10ms);
    }
    return 0;
}

std::set<std::string> descriptorsOf(pid_t pid)
{
    std::set<std::string> links;
    for (int fd = 0; fd < 64; ++fd) {
        char target[256];
        const std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
        const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
        if (length > 0)
            links.insert(std::to_string(fd) + " " + std::string(target, static_cast<std::size_t>(length)).substr(0, 5));
    }
    return links;
}

}  // namespace

// Runs only where there is no switch: the keeper would power real ports.
class KeeperWithoutDevice : public testing::Test {
protected:
    void SetUp() override
    {
        if (access("/dev/poe", F_OK) == 0)
            GTEST_SKIP() << "this machine has a PoE switch";
        // The keeper outlives its wizard: this process reaps it, as init would.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    void TearDown() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

// The keeper holds nothing of the wizard's, lives through what a terminal, a logout or a lost
// pipe sends it, and ends soon after the wizard, however the wizard ends.
TEST_F(KeeperWithoutDevice, HoldsNothingOfTheWizardsSurvivesItsSignalsAndEndsAfterIt)
{
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t wizard = fork();
    ASSERT_GE(wizard, 0);
    if (wizard == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        if (!start_power_keeper())
            _exit(2);
        pause();
        _exit(0);
    }
    close(output[1]);
    const pid_t keeper = childOf(wizard);
    ASSERT_GT(keeper, 0);

    // Its descriptors appear once it has dropped the wizard's: the pipe it listens on and /dev/null.
    std::set<std::string> expected = {"0 /dev/", "1 /dev/", "2 /dev/", "3 pipe:"};
    for (int attempt = 0; attempt < 500 && descriptorsOf(keeper) != expected; ++attempt)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(descriptorsOf(keeper), expected);
    EXPECT_EQ(fileText("/proc/" + std::to_string(keeper) + "/comm"), "velnor-keeper\n");
    // A session of its own: the terminal's signals go to the wizard's group alone.
    EXPECT_EQ(statFields(keeper).at(3), std::to_string(keeper));

    for (const int number : {SIGINT, SIGHUP, SIGTERM, SIGPIPE, SIGQUIT, SIGUSR1})
        EXPECT_EQ(kill(keeper, number), 0);
    // The wizard's output ends with the wizard, whatever the keeper holds.
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(wizard, SIGKILL), 0);
    ASSERT_EQ(waitpid(wizard, nullptr, 0), wizard);
    pollfd ended{output[0], POLLIN, 0};
    ASSERT_EQ(poll(&ended, 1, 5000), 1);
    char byte;
    EXPECT_EQ(read(output[0], &byte, 1), 0);
    close(output[0]);

    // Still there after the signals, it ends once its attempts on the missing device are over.
    int status = -1;
    pid_t reaped = 0;
    while ((reaped = waitpid(keeper, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() - killed < 10s)
        std::this_thread::sleep_for(10ms);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
    ASSERT_EQ(reaped, keeper) << "the keeper outlived its wizard by " << took.count() << " ms";
    EXPECT_TRUE(WIFEXITED(status)) << "the keeper was ended by signal " << WTERMSIG(status);
    std::cout << "keeper ended " << took.count() << " ms after its wizard (no device: five attempts)" << std::endl;
}
