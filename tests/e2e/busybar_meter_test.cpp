// busybar's bar on a real screen: input typed into another client raises it period by period
// through the green, yellow and red bands to the top, and rest (pointer motion only) lowers it
// again, in both orientations.
#include <gtest/gtest.h>

#include <algorithm>  // for std::is_sorted, std::count_if
#include <functional>
#include <string>
#include <vector>

#include "busybar_session.h"
#include "xtest_input.h"

// One-second periods on the quick scale: steps up go 0, 2 (green), 4 (yellow), 6, 8, 9 (red,
// clamped at the top); steps down 9, 6, 3, 0.
static const std::vector<int> kValuesGoingUp = {0, 2, 4, 6, 8, 9};
static const std::vector<int> kValuesGoingDown = {9, 6, 3, 0};

struct MeterCase {
    const char* name;
    bool horizontal;
    std::vector<std::string> arguments;  // orientation and geometry
    bool clicks;                         // busy with button clicks rather than key taps
};

static void PrintTo(const MeterCase& meter, std::ostream* out) { *out << meter.name; }

class MeterTest : public BusybarTest, public ::testing::WithParamInterface<MeterCase> {};

static bool OnlyFrom(const std::vector<int>& seen, const std::vector<int>& allowed) {
    return std::all_of(seen.begin(), seen.end(), [&](int value) {
        return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
    });
}

static bool Contains(const std::vector<int>& seen, int value) {
    return std::find(seen.begin(), seen.end(), value) != seen.end();
}

static std::string Describe(const std::vector<int>& seen) {
    std::string text;
    for (int value : seen) text += std::to_string(value) + " ";
    return text;
}

TEST_P(MeterTest, RisesThroughTheBandsWhileBusyAndFallsAtRest) {
    const MeterCase& c = GetParam();
    MeterShape shape = kQuickShape;
    shape.horizontal = c.horizontal;
    ASSERT_NE(StartTargetClient(), nullptr);
    std::vector<std::string> arguments = QuickMeter(1);
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    BusybarSession bar;
    ASSERT_TRUE(StartBusybar(&bar, arguments));

    const uint8_t key = KeycodeForName(&display, "x");
    ASSERT_NE(key, 0);
    bool injected = true;
    auto busy = [&] {
        injected = injected && (c.clicks ? ClickButton(&display, 1) : TapKey(&display, key));
    };
    std::vector<int> up;
    ASSERT_TRUE(WaitForValue(bar, shape, shape.maxValue, &up, busy))
        << "values shown: " << Describe(up);
    ASSERT_TRUE(injected);
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end())) << Describe(up);
    EXPECT_TRUE(OnlyFrom(up, kValuesGoingUp)) << Describe(up);
    // Each band on the way: green at 2, yellow at 4.
    EXPECT_TRUE(Contains(up, 2)) << Describe(up);
    EXPECT_TRUE(Contains(up, 4)) << Describe(up);

    // Moving the pointer is no input: the bar falls as if nobody were there.
    int step = 0;
    auto rest = [&] { injected = injected && MovePointerBy(&display, ++step % 2 ? 9 : -9, 0); };
    std::vector<int> down;
    ASSERT_TRUE(WaitForValue(bar, shape, 0, &down, rest)) << "values shown: " << Describe(down);
    ASSERT_TRUE(injected);
    EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend())) << Describe(down);
    EXPECT_TRUE(OnlyFrom(down, kValuesGoingDown)) << Describe(down);
    // Red at 6 and yellow at 3 on the way down.
    EXPECT_TRUE(Contains(down, 6)) << Describe(down);
    EXPECT_TRUE(Contains(down, 3)) << Describe(down);
}

INSTANTIATE_TEST_SUITE_P(
    Busybar, MeterTest,
    ::testing::Values(MeterCase{"VerticalTyping", false, {}, false},
                      MeterCase{"VerticalClicking", false, {}, true},
                      MeterCase{"HorizontalTyping", true, {"-h", "200x12-0-0"}, false},
                      MeterCase{"HorizontalClicking", true, {"-vh", "200x12-0-0"}, true}),
    [](const ::testing::TestParamInfo<MeterCase>& param) { return param.param.name; });
