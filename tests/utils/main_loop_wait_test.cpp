// Waits that run the main loop: finished, at their limit, and one wait inside another.
#include "utils/main_loop_wait.h"

#include <chrono>

#include <glibmm/main.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A source that ends the wait after `ticks` turns of the loop, as a socket watch would.
sigc::connection finishAfterTicks(Utils::MainLoopWait& wait, int ticks, int& seen)
{
    // The timeout source fires about every millisecond; returning true keeps it and false removes
    // it, so on its ticks-th call it finishes the wait and stops itself, leaving seen equal to
    // ticks.
    return Glib::signal_timeout().connect(
        [&wait, ticks, &seen] {
            // With ticks 5, calls one to four only count and keep the source; the fifth finishes
            // the wait.
            if (++seen < ticks)
                return true;
            wait.finish();
            return false;
        },
        1);
}

}  // namespace

TEST(MainLoopWait, OtherSourcesRunWhileItWaitsAndTheirFinishEndsIt)
{
    Utils::MainLoopWait wait;
    int seen = 0;
    finishAfterTicks(wait, 5, seen);
    const auto start = Clock::now();
    // run gives true when finish ended it, and the under-five-seconds check shows it returned at
    // that finish rather than at its ten-second limit.
    EXPECT_TRUE(wait.run(10s));
    EXPECT_EQ(seen, 5);
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_TRUE(wait.finished());
}

TEST(MainLoopWait, TheLimitEndsAWaitNothingFinishes)
{
    Utils::MainLoopWait wait;
    const auto start = Clock::now();
    // Nothing calls finish, so run can only return at the limit, and then it gives false.
    EXPECT_FALSE(wait.run(50ms));
    EXPECT_GE(Clock::now() - start, 50ms);
    EXPECT_FALSE(wait.finished());
}

TEST(MainLoopWait, FinishedBeforeRunReturnsAtOnce)
{
    Utils::MainLoopWait wait;
    // A wait finished before it runs returns true at once instead of spinning the loop.
    wait.finish();
    EXPECT_TRUE(wait.run(10s));
}

TEST(MainLoopWait, AnInnerWaitEndsOnlyItselfAndTheOuterGoesOnToItsOwnEnd)
{
    Utils::MainLoopWait outer;
    bool innerFinished = false;
    bool outerStillWaitingAfterInner = false;
    // The outer run turns the loop that fires this one-shot source; inside it a second, nested run
    // turns the loop again until the inner finish, which must leave outer unfinished before this
    // callback finishes outer itself.
    Glib::signal_timeout().connect_once(
        [&] {
            Utils::MainLoopWait inner;
            Glib::signal_timeout().connect_once([&inner] { inner.finish(); }, 1);
            innerFinished = inner.run(10s);
            outerStillWaitingAfterInner = !outer.finished();
            outer.finish();
        },
        1);
    EXPECT_TRUE(outer.run(10s));
    EXPECT_TRUE(innerFinished);
    EXPECT_TRUE(outerStillWaitingAfterInner);
}
