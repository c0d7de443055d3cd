// Two copies of busybar sharing one hook and one count, one quitting while the other runs: the
// copy that quits first clears the shared flag for both, the hook lives exactly as long as the
// copy that installed it, and a copy started afterwards installs one again. Every copy ends with
// status 90 (a sanitizer build turns a leak or a bad access into another status). And a second
// copy whose periods end at another moment than the first copy's still sees steady typing.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>   // for std::fmod
#include <thread>  // for std::this_thread::sleep_for
#include <vector>

#include "fault_support.h"
#include "xtest_input.h"

using Clock = std::chrono::steady_clock;

// Periods too long to end within the test: no copy clears the count, so it tallies exactly what
// the live hooks counted. Each copy gets a place of its own.
static std::vector<std::string> NeverClearing(const char* geometry) {
    return {"-c", "-1", geometry};
}

// Key press and release pairs typed in each stage: each live hook counts 2 per pair.
constexpr uint32_t kPairs = 50;

struct QuitOrder {
    const char* name;
    bool ownerQuitsFirst;     // the copy that installed the hook quits, or the one sharing it
    uint32_t hooksAfterQuit;  // hooks that count while the other copy runs alone
    uint32_t hooksWithLater;  // hooks that count once a later copy has started
};

static void PrintTo(const QuitOrder& order, std::ostream* out) { *out << order.name; }

class CopiesTest : public FaultTest, public ::testing::WithParamInterface<QuitOrder> {
protected:
    void ExpectNormalEnd(BusybarSession* session, const char* which) {
        const ChildEnd end = CloseBusybar(session);
        EXPECT_EQ(end.kind, ChildEnd::kExited) << which << " " << DescribeEnd(end);
        EXPECT_EQ(end.code, kBusybarExitStatus) << which << " " << DescribeEnd(end);
    }
};

TEST_P(CopiesTest, FlagAndHookFollowTheQuitOrder) {
    const QuitOrder& order = GetParam();
    BusybarSession owner;
    ASSERT_TRUE(StartBusybar(&owner, NeverClearing("10x100-0+0")));
    ASSERT_TRUE(WaitForHookFlag(true));
    BusybarSession sharer;
    ASSERT_TRUE(StartBusybar(&sharer, NeverClearing("10x100-20+0")));

    // The second copy found the hook installed and added none: each event counts once.
    TypePairs(kPairs);
    uint32_t expected = 2 * kPairs;
    ASSERT_EQ(WaitForSteadyCount(expected), expected);

    BusybarSession& quitter = order.ownerQuitsFirst ? owner : sharer;
    BusybarSession& stayer = order.ownerQuitsFirst ? sharer : owner;
    ExpectNormalEnd(&quitter, "the copy quitting first");
    CounterView counter;
    ASSERT_TRUE(ReadCounter(&counter));
    EXPECT_EQ(counter.hookInstalled, 0u) << "the first copy to quit clears the flag for both";

    // The hook lives as long as its owner: gone with it, or still counting when the sharer's
    // release could not reach it.
    TypePairs(kPairs);
    expected += 2 * kPairs * order.hooksAfterQuit;
    EXPECT_EQ(WaitForSteadyCount(expected), expected);

    // With the flag clear a later copy installs a hook again, beside the owner's where that
    // one still lives.
    BusybarSession later;
    ASSERT_TRUE(StartBusybar(&later, NeverClearing("10x100-40+0")));
    EXPECT_TRUE(WaitForHookFlag(true));
    TypePairs(kPairs);
    expected += 2 * kPairs * order.hooksWithLater;
    EXPECT_EQ(WaitForSteadyCount(expected), expected);

    ExpectNormalEnd(&stayer, "the remaining copy");
    ExpectNormalEnd(&later, "the later copy");
    EXPECT_TRUE(FindWindowsByClass(&display, "busybar", "busybar").empty());
}

INSTANTIATE_TEST_SUITE_P(Fault, CopiesTest,
                         ::testing::Values(QuitOrder{"OwnerQuitsFirst", true, 0, 1},
                                           QuitOrder{"SharerQuitsFirst", false, 1, 2}),
                         [](const ::testing::TestParamInfo<QuitOrder>& param) {
                             return param.param.name;
                         });

// Where the second copy's period ends after the first copy's: shortly after, well within the
// while for which the hook's owner leaves its connection unread after reading a burst.
constexpr double kLagLow = 0.12;
constexpr double kLagHigh = 0.22;
constexpr int kLagAttempts = 40;
constexpr Millis kEdgeLookInterval{5};

static std::vector<std::string> QuickAt(const char* geometry) {
    std::vector<std::string> arguments = QuickMeter(1);
    arguments.push_back(geometry);
    return arguments;
}

class PeriodLagTest : public FaultTest {
protected:
    // Raises the meter to the top with its arrow key, then returns when a period without input
    // has stepped it down: a moment on the grid of its period ends. False at the deadline.
    bool FindPeriodEnd(const BusybarSession& session, Clock::time_point* edge) {
        bool pressed = FocusWindow(&display, session.window);
        auto pressUp = [&] { pressed = pressed && TapKeyNamed(&display, "Up"); };
        if (!WaitForValue(session, kQuickShape, kQuickShape.maxValue, nullptr, pressUp) ||
            !pressed || !FocusTarget()) {
            return false;
        }
        const Clock::time_point deadline = Clock::now() + kBarTimeout;
        while (Clock::now() < deadline) {
            Image client;
            const Clock::time_point before = Clock::now();
            if (!GrabClient(session, &client)) return false;
            const int value = ShownValue(client, kQuickShape);
            if (value >= 0 && value < kQuickShape.maxValue) {
                *edge = before;
                return true;
            }
            std::this_thread::sleep_for(kEdgeLookInterval);
        }
        return false;
    }
};

// Regression: a second copy whose period ends shortly after the first copy's saw none of a
// steady stream of typing, because the first copy had cleared the count and had not yet read
// the input that came since.
TEST_F(PeriodLagTest, SecondCopyEndingItsPeriodJustAfterTheFirstSeesSteadyTyping) {
    BusybarSession owner;
    ASSERT_TRUE(StartBusybar(&owner, QuickAt("10x100-0+0")));
    ASSERT_TRUE(WaitForHookFlag(true));
    Clock::time_point ownerEdge;
    ASSERT_TRUE(FindPeriodEnd(owner, &ownerEdge));

    BusybarSession second;
    double lag = -1;
    for (int attempt = 0; attempt < kLagAttempts; ++attempt) {
        ASSERT_TRUE(StartBusybar(&second, QuickAt("10x100-20+0")));
        Clock::time_point edge;
        ASSERT_TRUE(FindPeriodEnd(second, &edge));
        lag = std::fmod(std::chrono::duration<double>(edge - ownerEdge).count(), 1.0);
        if (lag < 0) lag += 1.0;
        if (lag >= kLagLow && lag <= kLagHigh) break;
        // Not closed: its exit routine would clear the flag, and the next copy would install
        // a hook of its own instead of sharing the first one's.
        ASSERT_TRUE(SignalChild(second.process, SIGKILL));
        WaitForEnd(&second);
        lag = -1;
    }
    ASSERT_GE(lag, 0) << "no start put the second copy's period end in the window";

    std::vector<int> seen;
    EXPECT_TRUE(TypeUntilValue(second, kQuickShape, kQuickShape.maxValue, &seen))
        << "the second copy, ending its periods " << lag << " s after the first, stayed at "
        << (seen.empty() ? -1 : seen.back());
}
