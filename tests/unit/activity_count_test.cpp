// How the compositor's "active again" and "idle" notifications and the period ends become a
// count: each period with input must read non-zero, each period without input zero.
#include "input/activity_count.h"

#include <gtest/gtest.h>

#include <vector>

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kTimeoutNs = int64_t{kIdleTimeoutMs} * kNsPerMs;

enum class Note { kResumed, kIdled, kPeriodEnd };

struct Moment {
    int64_t ms;  // since the source started
    Note note;
};

struct ActivityCase {
    const char* name;
    bool activeAtStart;
    std::vector<Moment> moments;  // in order of time; the last is a period end
    std::vector<int> counts;      // what each period read
};

static void PrintTo(const ActivityCase& c, std::ostream* out) { *out << c.name; }

class ActivityCount : public ::testing::TestWithParam<ActivityCase> {};

// The compositor's idle notification comes the timeout after the last input (`lastInputMs`).
static Moment IdleAfter(int64_t lastInputMs) {
    return {lastInputMs + kIdleTimeoutMs, Note::kIdled};
}

TEST_P(ActivityCount, PeriodsReadNonZeroExactlyWhenThereWasInput) {
    const ActivityCase& c = GetParam();
    ActivityState state = StartActivity(kTimeoutNs, 0, c.activeAtStart);
    std::vector<int> counts;
    int count = 0;
    for (const Moment& moment : c.moments) {
        const int64_t now = moment.ms * kNsPerMs;
        switch (moment.note) {
            case Note::kResumed:
                count += CountResumed(&state) ? 1 : 0;
                break;
            case Note::kIdled:
                count += CountIdled(&state, now) ? 1 : 0;
                break;
            case Note::kPeriodEnd:
                count += CountPeriodEnd(&state, now) ? 1 : 0;
                counts.push_back(count);
                count = 0;
                break;
        }
    }
    EXPECT_EQ(counts, c.counts);
}

INSTANTIATE_TEST_SUITE_P(
    Notifications, ActivityCount,
    ::testing::Values(
        // The compositor's timeout starts with the source: its first idle is no input.
        ActivityCase{"NoInputAfterStart",
                     true,
                     {IdleAfter(0), {1000, Note::kPeriodEnd}, {2000, Note::kPeriodEnd}},
                     {0, 0}},
        ActivityCase{"UserIdleAtStartStaysIdle", false, {{1000, Note::kPeriodEnd}}, {0}},
        // Input during the compositor's first timeout gives no "active again", only a later idle.
        ActivityCase{"TypingRightAfterStart",
                     true,
                     {IdleAfter(600), {1000, Note::kPeriodEnd}, {2000, Note::kPeriodEnd}},
                     {1, 0}},
        ActivityCase{"BurstInsideOnePeriod",
                     true,
                     {IdleAfter(0),
                      {1000, Note::kPeriodEnd},
                      {1200, Note::kResumed},
                      IdleAfter(1450),
                      {2000, Note::kPeriodEnd},
                      {3000, Note::kPeriodEnd}},
                     {0, 1 + 1, 0}},
        ActivityCase{"BusyThroughSeveralPeriods",
                     true,
                     {IdleAfter(0),
                      {500, Note::kResumed},
                      {1000, Note::kPeriodEnd},
                      {2000, Note::kPeriodEnd},
                      {3000, Note::kPeriodEnd},
                      {4000, Note::kPeriodEnd}},
                     {2, 1, 1, 1}},
        // The last input came before the period end: the idle after it is not this period's.
        ActivityCase{"InputEndsJustBeforeAPeriodEnd",
                     true,
                     {IdleAfter(0),
                      {700, Note::kResumed},
                      {1000, Note::kPeriodEnd},
                      IdleAfter(950),
                      {2000, Note::kPeriodEnd}},
                     {2, 0}},
        // Active across the period end, and a last key early in the new period.
        ActivityCase{"InputGoesOnIntoTheNextPeriod",
                     true,
                     {IdleAfter(0),
                      {700, Note::kResumed},
                      {1000, Note::kPeriodEnd},
                      IdleAfter(1300),
                      {2000, Note::kPeriodEnd},
                      {3000, Note::kPeriodEnd}},
                     {2, 1, 0}},
        // A gap longer than the timeout inside a period: two pairs, counted in that period.
        ActivityCase{"TwoBurstsInOnePeriod",
                     false,
                     {{100, Note::kResumed},
                      IdleAfter(200),
                      {600, Note::kResumed},
                      IdleAfter(700),
                      {1000, Note::kPeriodEnd},
                      {2000, Note::kPeriodEnd}},
                     {4, 0}}),
    [](const ::testing::TestParamInfo<ActivityCase>& param) { return param.param.name; });
