// What busybar says of the display it is given: a screen the X server lacks, no X server at all,
// and a stale WAYLAND_DISPLAY beside a working DISPLAY, where it runs on X11 and gives none of
// a Wayland session's advice about /dev/input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault_support.h"

// A WAYLAND_DISPLAY no compositor listens on.
constexpr const char* kStaleWaylandDisplay = "busybar-test-no-compositor";

struct DisplayCase {
    const char* name;
    const char* displaySuffix;   // after the test server's name in DISPLAY
    const char* waylandDisplay;  // WAYLAND_DISPLAY; unset when null
    // The last line busybar writes before it ends with status 90; null: it runs on the test's
    // X server and writes no line of the input hook's.
    const char* line;
};

static void PrintTo(const DisplayCase& c, std::ostream* out) { *out << c.name; }

class DisplayLineTest : public FaultTest, public ::testing::WithParamInterface<DisplayCase> {};

// Regressions: DISPLAY=:N.5 on a server without screen 5 said that no X server answered; a stale
// WAYLAND_DISPLAY beside a working DISPLAY ran on X11 but wrote the Wayland session's advice
// about /dev/input.
TEST_P(DisplayLineTest, SaysWhatIsMissingAndNothingElse) {
    const DisplayCase& c = GetParam();
    // The fixture has unset WAYLAND_DISPLAY for the test and its children.
    std::vector<std::string> env = {"DISPLAY=" + server.name + c.displaySuffix};
    if (c.waylandDisplay != nullptr)
        env.push_back(std::string("WAYLAND_DISPLAY=") + c.waylandDisplay);
    BusybarSession bar;
    if (c.line != nullptr) {
        bar.process = SpawnBusybar(QuickMeter(1), env);
        ASSERT_NE(bar.process, nullptr);
        const ChildEnd end = WaitForEnd(&bar);
        EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
        EXPECT_EQ(end.code, kBusybarExitStatus) << DescribeEnd(end);
        // After the placement lines, made from a screen size of 0 by 0.
        const std::string errors = LinesSoFar(*bar.process, Stream::kErr);
        EXPECT_TRUE(errors.ends_with("\n" + std::string(c.line) + "\n")) << errors;
        EXPECT_EQ(errors.find("No window system"), errors.rfind("No window system")) << errors;
        return;
    }
    ASSERT_TRUE(StartBusybar(&bar, QuickMeter(1), env));
    EXPECT_TRUE(TypeUntilValue(bar, kQuickShape, kQuickShape.maxValue));
    const ChildEnd end = CloseBusybar(&bar);
    EXPECT_EQ(end.code, kBusybarExitStatus) << DescribeEnd(end);
    const std::string errors = LinesSoFar(*bar.process, Stream::kErr);
    EXPECT_EQ(errors.find("busyhook:"), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Fault, DisplayLineTest,
    ::testing::Values(
        DisplayCase{"ScreenMissing", ".5", nullptr,
                    "No window system: WAYLAND_DISPLAY is not set, and the X server at DISPLAY "
                    "has no screen 5"},
        DisplayCase{"ScreenMissingBesideAStaleWaylandDisplay", ".5", kStaleWaylandDisplay,
                    "No window system: no Wayland compositor answers at WAYLAND_DISPLAY, and the "
                    "X server at DISPLAY has no screen 5"},
        DisplayCase{"NoServer", "99", nullptr,
                    "No window system: WAYLAND_DISPLAY is not set, and no X server answers at "
                    "DISPLAY"},
        DisplayCase{"StaleWaylandDisplayBesideAWorkingDisplay", "", kStaleWaylandDisplay, nullptr}),
    [](const ::testing::TestParamInfo<DisplayCase>& param) { return param.param.name; });
