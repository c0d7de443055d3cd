// Copies of busybar sharing one hook and one count, whichever of them ends first and however
// it ends: the copies left see all the input (the one left takes the hook over when the copy
// holding it ends), every press and release counts exactly once, and a copy started later adds
// no second hook. Every copy ends with status 90 (a sanitizer build turns a leak or a bad access
// into another status). And a second copy whose periods end at another moment than the first
// copy's still sees steady typing.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>   // for std::fmod
#include <thread>  // for std::this_thread::sleep_for
#include <vector>

#include "fault_support.h"
#include "xtest_input.h"

using Clock = std::chrono::steady_clock;

// Key press and release pairs typed in each stage: the one live hook counts 2 per pair.
constexpr uint32_t kPairs = 50;
constexpr Millis kCountLookInterval{100};

static std::vector<std::string> QuickAt(const char* geometry) {
    std::vector<std::string> arguments = QuickMeter(1);
    arguments.push_back(geometry);
    return arguments;
}

enum class EndBy { kClose, kSigterm, kSigkill };

struct FirstEnd {
    const char* name;
    bool holderEnds;  // the copy that installed the hook ends, or the one sharing it
    EndBy how;
};

static void PrintTo(const FirstEnd& first, std::ostream* out) { *out << first.name; }

class CopiesTest : public FaultTest, public ::testing::WithParamInterface<FirstEnd> {
protected:
    void ExpectNormalEnd(BusybarSession* session, const char* which) {
        const ChildEnd end = CloseBusybar(session);
        EXPECT_EQ(end.kind, ChildEnd::kExited) << which << " " << DescribeEnd(end);
        EXPECT_EQ(end.code, kBusybarExitStatus) << which << " " << DescribeEnd(end);
    }

    void End(BusybarSession* session, EndBy how) {
        if (how == EndBy::kClose) {
            ExpectNormalEnd(session, "the copy ending first");
            return;
        }
        const int signal = how == EndBy::kSigterm ? SIGTERM : SIGKILL;
        ASSERT_TRUE(SignalChild(session->process, signal));
        const ChildEnd end = WaitForEnd(session);
        EXPECT_EQ(end.kind, ChildEnd::kSignaled) << DescribeEnd(end);
        EXPECT_EQ(end.code, signal) << DescribeEnd(end);
    }

    // Types a pair at a time until the shared count moves past `from`, then waits for it to
    // settle; the settled count.
    uint32_t TypeUntilCounted(uint32_t from) {
        const Clock::time_point deadline = Clock::now() + kBarTimeout;
        while (Clock::now() < deadline) {
            TypePairs(1);
            std::this_thread::sleep_for(kCountLookInterval);
            CounterView counter;
            if (ReadCounter(&counter) && counter.eventCount != from) {
                return WaitForSteadyCount(counter.eventCount);
            }
        }
        ADD_FAILURE() << "no hook counts the typing";
        return from;
    }
};

// Regression: the copy left after the hook's holder quit counted nothing for the rest of its
// life; and a copy that quit without holding the hook cleared the shared flag, so the next copy
// installed a second hook and every press counted twice.
TEST_P(CopiesTest, EveryPressCountsOnceWhicheverCopyEndsFirst) {
    const FirstEnd& first = GetParam();
    BusybarSession holder;
    ASSERT_TRUE(StartBusybar(&holder, QuickAt("10x100-0+0")));
    ASSERT_TRUE(WaitForHookFlag(true));
    BusybarSession sharer;
    ASSERT_TRUE(StartBusybar(&sharer, QuickAt("10x100-20+0")));

    // The second copy found the hook installed and added none: each event counts once.
    TypePairs(kPairs);
    uint32_t expected = 2 * kPairs;
    ASSERT_EQ(WaitForSteadyCount(expected), expected);

    BusybarSession& ending = first.holderEnds ? holder : sharer;
    BusybarSession& staying = first.holderEnds ? sharer : holder;
    ASSERT_NO_FATAL_FAILURE(End(&ending, first.how));

    // The copy left sees the typing: it holds the hook by its next period end at the latest.
    std::vector<int> seen;
    EXPECT_TRUE(TypeUntilValue(staying, kQuickShape, kQuickShape.maxValue, &seen))
        << "the copy left stayed at " << (seen.empty() ? -1 : seen.back());
    expected = TypeUntilCounted(expected);
    TypePairs(kPairs);
    expected += 2 * kPairs;
    EXPECT_EQ(WaitForSteadyCount(expected), expected);

    // A later copy finds the hook held and adds none.
    BusybarSession later;
    ASSERT_TRUE(StartBusybar(&later, QuickAt("10x100-40+0")));
    TypePairs(kPairs);
    expected += 2 * kPairs;
    EXPECT_EQ(WaitForSteadyCount(expected), expected);
    EXPECT_TRUE(TypeUntilValue(later, kQuickShape, kQuickShape.maxValue));

    ExpectNormalEnd(&staying, "the copy left");
    ExpectNormalEnd(&later, "the later copy");
    CounterView counter;
    ASSERT_TRUE(ReadCounter(&counter));
    EXPECT_EQ(counter.hookInstalled, 0u);
    EXPECT_TRUE(WaitForNoWindow(&display, "busybar", "busybar", kBarTimeout))
        << "a window of busybar is left";
}

INSTANTIATE_TEST_SUITE_P(Fault, CopiesTest,
                         ::testing::Values(FirstEnd{"HolderCloses", true, EndBy::kClose},
                                           FirstEnd{"HolderTerminated", true, EndBy::kSigterm},
                                           FirstEnd{"HolderKilled", true, EndBy::kSigkill},
                                           FirstEnd{"SharerCloses", false, EndBy::kClose}),
                         [](const ::testing::TestParamInfo<FirstEnd>& param) {
                             return param.param.name;
                         });

// Where the second copy's period ends after the first copy's: shortly after, well within the
// while for which the hook's owner leaves its connection unread after reading a burst.
constexpr double kLagLow = 0.12;
constexpr double kLagHigh = 0.22;
constexpr int kLagAttempts = 40;
constexpr Millis kEdgeLookInterval{5};

static double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// A time in seconds as a phase of the copies' one-second period, in [0, 1).
static double Phase(double seconds) {
    const double phase = std::fmod(seconds, 1.0);
    return phase < 0 ? phase + 1.0 : phase;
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

    // Each start is aimed so that the second copy's period end falls in the window, from
    // where the last start's came; on a loaded machine it may miss every time, and then the
    // case could not be set up: that is a skip, not a failure.
    BusybarSession second;
    double lag = -1;
    double startupLag = 0;  // from a start to a period end of the second copy, modulo a period
    for (int attempt = 0; attempt < kLagAttempts; ++attempt) {
        if (attempt > 0) {
            const double aim = Phase((kLagLow + kLagHigh) / 2 - startupLag);
            const double now = Phase(Seconds(Clock::now() - ownerEdge));
            std::this_thread::sleep_for(std::chrono::duration<double>(Phase(aim - now)));
        }
        const Clock::time_point started = Clock::now();
        ASSERT_TRUE(StartBusybar(&second, QuickAt("10x100-20+0")));
        Clock::time_point edge;
        ASSERT_TRUE(FindPeriodEnd(second, &edge));
        lag = Phase(Seconds(edge - ownerEdge));
        if (lag >= kLagLow && lag <= kLagHigh) break;
        startupLag = Phase(Seconds(edge - started));
        // Ended at once; holding no hook, it leaves the first copy's hook to the next one.
        ASSERT_TRUE(SignalChild(second.process, SIGKILL));
        WaitForEnd(&second);
        lag = -1;
    }
    if (lag < 0) {
        GTEST_SKIP() << "no start of the second copy put its period end " << kLagLow << " to "
                     << kLagHigh << " s after the first copy's in " << kLagAttempts
                     << " tries (a loaded machine)";
    }

    std::vector<int> seen;
    EXPECT_TRUE(TypeUntilValue(second, kQuickShape, kQuickShape.maxValue, &seen))
        << "the second copy, ending its periods " << lag << " s after the first, stayed at "
        << (seen.empty() ? -1 : seen.back());
}
