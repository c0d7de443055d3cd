// Window timers' deadlines, expired at chosen moments instead of waited for: a late expiry
// keeps the later deadlines on the grid of the first one, and periods that passed meanwhile
// are skipped. The platform's own timers (a held key's repeat) run their action instead.
// win_timer.cpp is linked on its own, with the anchor block, the windows and the message queue it
// posts to stood in for below.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/std_window.h"
#include "core/win_anchor.h"
#include "core/win_queue.h"
#include "core/win_timer.h"
#include "pm.h"

namespace {

constexpr HAB kAnchor = 0x100;
constexpr ULONG kTimerId = 7;
constexpr int64_t kNsPerMs = 1'000'000;

struct Posted {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
};

std::vector<Posted> queue;

}  // namespace

bool IsAnchorBlock(HAB hab) { return hab == kAnchor; }

// Only timers of no window are started here, and those never look a window up.
StdWindow* FindStdWindow(HWND) { return nullptr; }

BOOL PostToQueue(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
    queue.push_back({hwnd, msg, mp1});
    return TRUE;
}

bool QueueHolds(HWND hwnd, ULONG msg, MPARAM mp1) {
    for (const Posted& posted : queue) {
        if (posted.hwnd == hwnd && posted.msg == msg && posted.mp1 == mp1) return true;
    }
    return false;
}

namespace {

struct Expiry {
    int64_t atMs;    // the moment ExpireTimers is called, after the first deadline
    int64_t nextMs;  // the next deadline it leaves, after the first deadline
    bool posts;      // whether it posts a WM_TIMER
};

struct GridCase {
    const char* name;
    ULONG periodMs;  // as asked of WinStartTimer
    std::vector<Expiry> expiries;
};

void PrintTo(const GridCase& c, std::ostream* out) { *out << c.name; }

class TimerGrid : public ::testing::TestWithParam<GridCase> {
protected:
    void TearDown() override {
        StopAllTimers();
        queue.clear();
    }
};

// Each expiry posts at most one WM_TIMER and moves the deadline by whole periods from the first
// one, whatever moment it is called at; the queue is emptied after each, as the loop does.
TEST_P(TimerGrid, DeadlinesStayOnTheGridOfTheFirst) {
    const GridCase& c = GetParam();
    ASSERT_EQ(WinStartTimer(kAnchor, NULLHANDLE, kTimerId, c.periodMs), kTimerId);
    int64_t first = 0;
    ASSERT_TRUE(NextTimerDeadline(&first));
    for (size_t i = 0; i < c.expiries.size(); ++i) {
        const Expiry& expiry = c.expiries[i];
        ExpireTimers(first + expiry.atMs * kNsPerMs);
        int64_t next = 0;
        ASSERT_TRUE(NextTimerDeadline(&next));
        EXPECT_EQ(next - first, expiry.nextMs * kNsPerMs) << "expiry " << i;
        ASSERT_EQ(queue.size(), expiry.posts ? 1u : 0u) << "expiry " << i;
        if (expiry.posts) {
            EXPECT_EQ(queue[0].msg, WM_TIMER);
            EXPECT_EQ(queue[0].mp1, MPARAM{kTimerId});
        }
        queue.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Expiries, TimerGrid,
    ::testing::Values(
        GridCase{"OnTime", 200, {{0, 200, true}, {200, 400, true}, {400, 600, true}}},
        // The first tick's work takes 380 ms: the second expiry is late, yet the third
        // deadline is 600 ms, not 380 + 200 ms after the first.
        GridCase{"ALateTickDoesNotMoveTheLaterOnes",
                 200,
                 {{0, 200, true}, {380, 400, true}, {400, 600, true}, {600, 800, true}}},
        // Periods that passed while the thread was busy are neither made up nor queued.
        GridCase{"MissedPeriodsAreSkipped", 200, {{0, 200, true}, {1000, 1200, true}}},
        GridCase{"BeforeTheDeadlineNothingHappens", 200, {{-1, 0, false}, {0, 200, true}}},
        // 0 and 1 ms are raised to the shortest period.
        GridCase{"PeriodZeroIsTheShortest", 0, {{0, 30, true}, {30, 60, true}}},
        GridCase{"ShorterThanTheShortest", 1, {{0, 30, true}, {29, 30, false}}}),
    [](const ::testing::TestParamInfo<GridCase>& test) { return std::string(test.param.name); });

// A WM_TIMER that still waits in the queue is not posted again when the next deadline comes.
TEST(TimerGridQueue, OneTimerMessageWaitsAtMost) {
    ASSERT_EQ(WinStartTimer(kAnchor, NULLHANDLE, kTimerId, 200), kTimerId);
    int64_t first = 0;
    ASSERT_TRUE(NextTimerDeadline(&first));
    ExpireTimers(first);
    ExpireTimers(first + 200 * kNsPerMs);
    EXPECT_EQ(queue.size(), 1u);
    int64_t next = 0;
    ASSERT_TRUE(NextTimerDeadline(&next));
    EXPECT_EQ(next - first, 400 * kNsPerMs);
    StopAllTimers();
    queue.clear();
}

int fired = 0;

void CountFiring() { ++fired; }

void FireOnceThenStop() {
    ++fired;
    StopActionTimer(FireOnceThenStop);
}

// An action timer runs its action, not a message, after its first delay and then once a period;
// a window's WinStopTimer leaves it; stopped, it leaves no deadline to wake up for.
TEST(TimerGridAction, RunsAfterItsDelayThenEachPeriod) {
    fired = 0;
    const int64_t before = MonotonicClockNs();
    StartActionTimer(CountFiring, 600 * kNsPerMs, 40 * kNsPerMs);
    const int64_t after = MonotonicClockNs();
    int64_t first = 0;
    ASSERT_TRUE(NextTimerDeadline(&first));
    EXPECT_GE(first, before + 600 * kNsPerMs);
    EXPECT_LE(first, after + 600 * kNsPerMs);
    ExpireTimers(first - 1);
    EXPECT_EQ(fired, 0);
    ExpireTimers(first);
    EXPECT_EQ(fired, 1);
    int64_t next = 0;
    ASSERT_TRUE(NextTimerDeadline(&next));
    EXPECT_EQ(next - first, 40 * kNsPerMs);
    ExpireTimers(next);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(WinStopTimer(kAnchor, NULLHANDLE, 0));
    StopActionTimer(CountFiring);
    EXPECT_FALSE(NextTimerDeadline(&next));
}

// An action may stop its own timer as it runs (a key released, the keyboard gone).
TEST(TimerGridAction, MayStopItselfAsItRuns) {
    fired = 0;
    StartActionTimer(FireOnceThenStop, 0, 40 * kNsPerMs);
    int64_t first = 0;
    ASSERT_TRUE(NextTimerDeadline(&first));
    ExpireTimers(first);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(NextTimerDeadline(&first));
}

}  // namespace
