// Two copies of busybar on one desktop share one hook and one count: the second copy finds the
// hook installed and moves with the input the first copy's hook counts. Copies of two sessions
// whose names differ only a little each count in a counter of their own.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>  // for listing the runtime directory
#include <string>
#include <vector>

#include "busybar_session.h"
#include "wait_until.h"
#include "xtest_input.h"

// A count settles once it has not moved for a second and a half.
constexpr SteadyCountTimes kSteadyCountTimes = {Millis{1'500}, Millis{15'000}, Millis{120'000},
                                                Millis{100}};

using BusybarShareTest = BusybarTest;

TEST_F(BusybarShareTest, SecondCopyMovesWithTheFirstCopysCount) {
    ASSERT_NE(StartTargetClient(), nullptr);
    // The first copy installs the hook and, with its long period, never reads the count.
    BusybarSession first;
    ASSERT_TRUE(StartBusybar(&first, QuickMeter(600)));
    ASSERT_TRUE(WaitForHookFlag(true)) << "the first copy did not install the hook";
    BusybarSession second;
    ASSERT_TRUE(StartBusybar(&second, QuickMeter(1)));
    std::vector<int> seen;
    EXPECT_TRUE(TypeUntilValue(second, kQuickShape, 4, &seen))
        << "the second copy did not see the typing; last value "
        << (seen.empty() ? -1 : seen.back());

    // With the first copy stopped its hook counts nothing, and the second copy has no hook of
    // its own: typing goes on, yet its bar falls.
    ASSERT_TRUE(SignalChild(first.process, SIGSTOP));
    EXPECT_TRUE(TypeUntilValue(second, kQuickShape, 0))
        << "the second copy counted input by itself";
    // Going on, the first copy's hook takes in what it missed and counts again.
    ASSERT_TRUE(SignalChild(first.process, SIGCONT));
    EXPECT_TRUE(TypeUntilValue(second, kQuickShape, 4));

    CounterView counter;
    ASSERT_TRUE(ReadCounter(&counter));
    EXPECT_EQ(counter.hookInstalled, 1u);
}

// Two sessions whose names the counter's key once told apart by only part of the name.
struct SessionNames {
    const char* name;
    std::string first;   // WAYLAND_DISPLAY of the first copy
    std::string second;  // and of the second
};

static void PrintTo(const SessionNames& names, std::ostream* out) { *out << names.name; }

class SessionNamesTest : public BusybarTest, public ::testing::WithParamInterface<SessionNames> {
protected:
    // The counter objects in the runtime directory (not their lock objects).
    std::vector<std::string> CounterObjects() {
        std::vector<std::string> paths;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(runtimeDir, error)) {
            if (entry.path().filename().string().starts_with("busyhook-")) {
                paths.push_back(entry.path().string());
            }
        }
        return paths;
    }
};

// Regression: a session's key was the last 56 characters of its socket's name with every
// character other than letters, digits, '.', '_' and '-' made '_', so copies of these two
// sessions shared one counter and one hook. No compositor answers at either name, so both
// copies show their windows on the test's X server and count its input, each in its own counter.
TEST_P(SessionNamesTest, EachSessionCountsInACounterOfItsOwn) {
    const SessionNames& names = GetParam();
    ASSERT_NE(StartTargetClient(), nullptr);
    BusybarSession first, second;
    ASSERT_TRUE(StartBusybar(&first, QuickMeter(1), {"WAYLAND_DISPLAY=" + names.first}));
    ASSERT_TRUE(StartBusybar(&second, QuickMeter(1), {"WAYLAND_DISPLAY=" + names.second}));
    // Each copy holds the hook of its own counter.
    std::vector<std::string> counters;
    auto bothHeld = [&] {
        counters = CounterObjects();
        if (counters.size() != 2) return false;
        for (const std::string& path : counters) {
            CounterView view;
            if (!ReadCounterObject(path, &view) || view.hookInstalled == 0) return false;
        }
        return true;
    };
    ASSERT_TRUE(WaitUntil(bothHeld, kBusybarTimeout))
        << counters.size() << " counter objects for two sessions";

    EXPECT_TRUE(TypeUntilValue(first, kQuickShape, kQuickShape.maxValue));
    EXPECT_TRUE(TypeUntilValue(second, kQuickShape, kQuickShape.maxValue));
    constexpr uint32_t kPairs = 50;
    std::vector<uint32_t> before;
    for (const std::string& path : counters) {
        before.push_back(WaitForSteadyCount(path, 0, kSteadyCountTimes));
    }
    const uint8_t keycode = KeycodeForName(&display, "x");
    ASSERT_TRUE(TapKeyRepeatedly(&display, keycode, kPairs));
    for (size_t i = 0; i < counters.size(); ++i) {
        const uint32_t expected = before[i] + 2 * kPairs;
        EXPECT_EQ(WaitForSteadyCount(counters[i], expected, kSteadyCountTimes), expected)
            << counters[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, SessionNamesTest,
    ::testing::Values(SessionNames{"SlashOrUnderscore", "/tmp/busybar-a_b/wayland-0",
                                   "/tmp/busybar-a/b/wayland-0"},
                      SessionNames{"LongPathsWithOneTail",
                                   "/tmp/busybar-x/" + std::string(100, 't') + "/wayland-0",
                                   "/tmp/busybar-y/" + std::string(100, 't') + "/wayland-0"}),
    [](const ::testing::TestParamInfo<SessionNames>& param) { return param.param.name; });
