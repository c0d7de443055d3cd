// Keys in busybar's own window: the arrow keys of its axis move the bar at once and the others
// do nothing; q, Q and a close request end it with status 90, the hook released, so that a
// copy started afterwards installs the hook again and counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "busybar_session.h"
#include "wait_until.h"
#include "xtest_input.h"

// A period far longer than any test: only the keys move the meter.
static const std::vector<std::string> kKeyedMeter = QuickMeter(600);

struct KeyPress {
    const char* key;
    int value;  // what the bar shows once the key has been handled
};

struct ArrowCase {
    const char* name;
    bool horizontal;
    std::vector<std::string> arguments;
    std::vector<KeyPress> presses;
};

static void PrintTo(const ArrowCase& arrows, std::ostream* out) { *out << arrows.name; }

class ArrowKeyTest : public BusybarTest, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(ArrowKeyTest, ArrowsOfTheAxisMoveTheBarAndTheOthersDoNothing) {
    const ArrowCase& c = GetParam();
    MeterShape shape = kQuickShape;
    shape.horizontal = c.horizontal;
    std::vector<std::string> arguments = kKeyedMeter;
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    BusybarSession bar;
    ASSERT_TRUE(StartBusybar(&bar, arguments));
    ASSERT_TRUE(FocusWindow(&display, bar.window));
    ASSERT_TRUE(WaitForValue(bar, shape, 0));
    // Keys are handled in order, so a key that must do nothing is checked by the value the
    // next key leaves.
    for (const KeyPress& press : c.presses) {
        ASSERT_TRUE(TapKeyNamed(&display, press.key)) << press.key;
        std::vector<int> seen;
        EXPECT_TRUE(WaitForValue(bar, shape, press.value, &seen, {}, kBusybarTimeout))
            << "after " << press.key << " the bar should show " << press.value << ", it showed "
            << (seen.empty() ? -1 : seen.back());
    }
}

INSTANTIATE_TEST_SUITE_P(Busybar, ArrowKeyTest,
                         ::testing::Values(ArrowCase{"Vertical",
                                                     false,
                                                     {},
                                                     {{"Up", 2},
                                                      {"Left", 2},
                                                      {"Up", 4},
                                                      {"Right", 4},
                                                      {"Up", 6},
                                                      {"Down", 3},
                                                      {"Down", 0},
                                                      {"Down", 0},
                                                      {"Up", 2}}},
                                           ArrowCase{"Horizontal",
                                                     true,
                                                     {"-h", "200x12+0+0"},
                                                     {{"Right", 2},
                                                      {"Up", 2},
                                                      {"Right", 4},
                                                      {"Down", 4},
                                                      {"Right", 6},
                                                      {"Left", 3},
                                                      {"Left", 0},
                                                      {"Left", 0},
                                                      {"Right", 2}}}),
                         [](const ::testing::TestParamInfo<ArrowCase>& param) {
                             return param.param.name;
                         });

// Ways of ending busybar from its own window.
enum class Ending { kLowerQ, kUpperQ, kCloseRequest };

struct EndingCase {
    const char* name;
    Ending ending;
};

static void PrintTo(const EndingCase& ending, std::ostream* out) { *out << ending.name; }

class QuitTest : public BusybarTest, public ::testing::WithParamInterface<EndingCase> {
protected:
    bool End(const BusybarSession& bar, Ending ending) {
        switch (ending) {
            case Ending::kLowerQ:
                return FocusWindow(&display, bar.window) && TapKeyNamed(&display, "q");
            case Ending::kUpperQ: {
                const uint8_t shift = KeycodeForName(&display, "Shift_L");
                return FocusWindow(&display, bar.window) && PressKey(&display, shift) &&
                       TapKeyNamed(&display, "q") && ReleaseKey(&display, shift);
            }
            case Ending::kCloseRequest:
                return SendCloseRequest(&display, bar.window);
        }
        return false;
    }
};

TEST_P(QuitTest, EndsWithStatus90AndReleasesTheHookForTheNextCopy) {
    BusybarSession first;
    ASSERT_TRUE(StartBusybar(&first, kKeyedMeter));
    ASSERT_TRUE(WaitForHookFlag(true)) << "the first copy did not install the hook";
    ASSERT_TRUE(End(first, GetParam().ending));
    const ChildEnd end = WaitForEnd(&first);
    EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
    EXPECT_EQ(end.code, kBusybarExitStatus) << DescribeEnd(end);
    // The server takes the window down when it sees the connection closed, which may come
    // after the process has been seen to end.
    EXPECT_TRUE(WaitUntil([&] { return !IsViewable(&display, first.window); }, kBusybarTimeout))
        << "the window is still shown";
    CounterView counter;
    ASSERT_TRUE(ReadCounter(&counter));
    EXPECT_EQ(counter.hookInstalled, 0u) << "the hook is still marked installed";

    // The next copy installs the hook again, and typing into another client raises its bar.
    ASSERT_NE(StartTargetClient(), nullptr);
    BusybarSession second;
    ASSERT_TRUE(StartBusybar(&second, QuickMeter(1)));
    EXPECT_TRUE(WaitForHookFlag(true)) << "the next copy did not install the hook";
    EXPECT_TRUE(TypeUntilValue(second, kQuickShape, 2));
}

INSTANTIATE_TEST_SUITE_P(Busybar, QuitTest,
                         ::testing::Values(EndingCase{"LowerQ", Ending::kLowerQ},
                                           EndingCase{"UpperQ", Ending::kUpperQ},
                                           EndingCase{"CloseRequest", Ending::kCloseRequest}),
                         [](const ::testing::TestParamInfo<EndingCase>& param) {
                             return param.param.name;
                         });
