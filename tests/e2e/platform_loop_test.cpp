// The message loop on a real X server: timers that never fire early, the end of
// the loop when the server goes away, and ending signals handled by the loop.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform_demo.h"

struct TimerCase {
    const char* name;
    std::vector<std::string> arguments;
    long periodUs;  // the period the timer fires at
};

static void PrintTo(const TimerCase& timer, std::ostream* out) { *out << timer.name; }

class TimerTest : public PmDemoTest, public ::testing::WithParamInterface<TimerCase> {};

// The k-th WM_TIMER never comes before k periods after the start.
TEST_P(TimerTest, NeverFiresBeforeItsTime) {
    const TimerCase& timer = GetParam();
    ASSERT_TRUE(StartDemo(timer.arguments));
    for (long k = 1; k <= 8; ++k) {
        std::string line;
        ASSERT_TRUE(NextLine("WM_TIMER", &line));
        unsigned long id = 0;
        long long us = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "WM_TIMER id=%lu us=%lld", &id, &us), 2) << line;
        EXPECT_EQ(id, 7u);
        EXPECT_GE(us, k * timer.periodUs) << "tick " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Platform, TimerTest,
    ::testing::Values(TimerCase{"Period200ms", {"--timer", "200"}, 200'000},
                      TimerCase{"PeriodZeroIsTheShortest", {"--timer", "0"}, 30'000},
                      TimerCase{"ShorterThanTheShortest", {"--timer", "1"}, 30'000}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

using LoopTest = PmDemoTest;

// The loop ends as for WM_QUIT, and what the program does after it (releasing
// the hook, destroying the window, the queue and the anchor block) is harmless.
TEST_F(LoopTest, LoopEndsWhenTheServerGoesAway) {
    ASSERT_TRUE(StartDemo({"--hook", "--timer", "50"}));
    DisconnectDisplay(&display);
    StopXvfb(&server);
    std::string line;
    ASSERT_TRUE(NextLine("loop ended", &line));
    const ChildEnd end = WaitChild(demo, kDemoTimeout);
    EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
    EXPECT_EQ(end.code, 0);
}

// An ending signal while the loop waits runs the exit list in the loop's turn,
// then ends the process by that signal.
TEST_F(LoopTest, EndingSignalRunsTheExitListFromTheLoop) {
    ASSERT_TRUE(StartDemo({"--hook"}));
    ASSERT_TRUE(SignalChild(demo, SIGTERM));
    std::string line;
    ASSERT_TRUE(NextLine("exit routine", &line));
    const ChildEnd end = WaitChild(demo, kDemoTimeout);
    EXPECT_EQ(end.kind, ChildEnd::kSignaled) << DescribeEnd(end);
    EXPECT_EQ(end.code, SIGTERM);
}
