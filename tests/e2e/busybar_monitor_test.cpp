// busybar on a screen of several RandR monitors: it measures the primary monitor (the first
// where none is), lands on it whatever dead area the screen has, and moves when the monitors or
// the screen change while it runs. Xvfb's one output makes a monitor of its own: naming that output
// in the first --setmonitor replaces it (it cannot be deleted).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop_session.h"
#include "desktop_state.h"

using Layout = std::vector<std::vector<std::string>>;  // xrandr argument lists, run in order

// 2560x1440 at the left, 1280x1024 beside it at the top: the screen's 256 bottom rows on the
// right show no monitor.
static const std::vector<std::string> kLeft = {"--setmonitor", "left", "2560/677x1440/381+0+0",
                                               "screen"};
static const std::vector<std::string> kRight = {"--setmonitor", "right", "1280/339x1024/271+2560+0",
                                                "none"};
static const std::vector<std::string> kPrimaryRight = {"--setmonitor", "*right",
                                                       "1280/339x1024/271+2560+0", "none"};
constexpr Rect kLeftRect{0, 0, 2560, 1440};
constexpr Rect kRightRect{2560, 0, 1280, 1024};

// How long a running meter may take to follow a change of the monitors.
constexpr Millis kMoveTimeout{5'000};

// Where a meter of this size lands on the monitor: so many pixels from its right edge and from
// its bottom edge.
static Rect AtBottomRight(const Rect& monitor, int width, int height, int xGap, int yGap) {
    return Rect{monitor.Right() - xGap - width, monitor.Bottom() - yGap - height, width, height};
}

struct MonitorCase {
    const char* name;
    Layout layout;
    Rect measured;  // the monitor placement measures
    std::vector<std::string> arguments;
    std::string placeLine;
    Rect expected;  // the meter's outer rectangle in root coordinates
};

static void PrintTo(const MonitorCase& monitors, std::ostream* out) { *out << monitors.name; }

class MonitorTest : public DesktopTest {
protected:
    MonitorTest() {
        screenWidth = 3840;
        screenHeight = 1440;
    }

    bool SetLayout(const Layout& layout) {
        for (const std::vector<std::string>& step : layout) {
            std::vector<std::string> argv = {"xrandr"};
            argv.insert(argv.end(), step.begin(), step.end());
            if (!RunTool(argv)) return false;
        }
        return true;
    }
};

class MonitorLayoutTest : public MonitorTest, public ::testing::WithParamInterface<MonitorCase> {};

TEST_P(MonitorLayoutTest, MeasuresThePrimaryMonitorAndLandsOnIt) {
    const MonitorCase& c = GetParam();
    ASSERT_TRUE(SetLayout(c.layout));
    Rect primary;
    ASSERT_TRUE(PrimaryMonitor(&display, &primary));
    ASSERT_EQ(primary, c.measured) << "xrandr did not make the layout";
    BusybarSession bar;
    ASSERT_TRUE(StartBusybar(&bar, c.arguments));
    EXPECT_EQ(bar.sizeLine, SizeLine(c.measured.width, c.measured.height));
    EXPECT_EQ(bar.placeLine, c.placeLine);
    EXPECT_EQ(WaitForPlace(bar.window, c.expected, kMoveTimeout), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Busybar, MonitorLayoutTest,
    ::testing::Values(MonitorCase{"UnevenWithoutPrimaryTheFirst",
                                  {kLeft, kRight},
                                  kLeftRect,
                                  {},
                                  "Window to be created at: 2550, 0, of size 10 x 234",
                                  AtBottomRight(kLeftRect, 10, 234, 0, 0)},
                      MonitorCase{"PrimaryThatIsNotFirst",
                                  {kLeft, kPrimaryRight},
                                  kRightRect,
                                  {},
                                  "Window to be created at: 1270, 0, of size 10 x 234",
                                  AtBottomRight(kRightRect, 10, 234, 0, 0)},
                      MonitorCase{"OffsetsFromThePrimaryEdges",
                                  {kLeft, kPrimaryRight},
                                  kRightRect,
                                  {"100x50-10+20"},
                                  "Window to be created at: 1170, 20, of size 100 x 50",
                                  AtBottomRight(kRightRect, 100, 50, 10, 20)}),
    [](const ::testing::TestParamInfo<MonitorCase>& param) { return param.param.name; });

// A change of the monitors while busybar runs: it writes both lines again and moves to the
// bottom right corner of the monitor it measures now.
struct MonitorChange {
    const char* what;
    Layout xrandr;
    Rect measured;
};

struct RuntimeCase {
    const char* name;
    Layout start;
    Rect measured;
    std::vector<MonitorChange> changes;
};

static void PrintTo(const RuntimeCase& runtime, std::ostream* out) { *out << runtime.name; }

class MonitorChangeTest : public MonitorTest, public ::testing::WithParamInterface<RuntimeCase> {};

TEST_P(MonitorChangeTest, PlacesItselfAgainWhenTheMonitorsChange) {
    const RuntimeCase& c = GetParam();
    ASSERT_TRUE(SetLayout(c.start));
    BusybarSession bar;
    ASSERT_TRUE(StartBusybar(&bar, {}));
    EXPECT_EQ(bar.sizeLine, SizeLine(c.measured.width, c.measured.height));
    const Rect before = AtBottomRight(c.measured, 10, 234, 0, 0);
    EXPECT_EQ(WaitForPlace(bar.window, before, kMoveTimeout), before);
    for (const MonitorChange& change : c.changes) {
        SCOPED_TRACE(change.what);
        ASSERT_TRUE(SetLayout(change.xrandr));
        std::string line;
        if (WaitForPlacementAgain(bar, SizeLine(change.measured.width, change.measured.height),
                                  kMoveTimeout, &line)) {
            EXPECT_EQ(line,
                      "Window to be created at: " + std::to_string(change.measured.width - 10) +
                          ", 0, of size 10 x 234");
        }
        const Rect expected = AtBottomRight(change.measured, 10, 234, 0, 0);
        EXPECT_EQ(WaitForPlace(bar.window, expected, kMoveTimeout), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Busybar, MonitorChangeTest,
    ::testing::Values(
        // Monitors set and deleted reach clients only as a ConfigureNotify on the root window:
        // RandR sends no screen change notification for them.
        RuntimeCase{"MonitorsSetAndDeleted",
                    {kLeft},
                    kLeftRect,
                    {{"a primary monitor is added", {kPrimaryRight}, kRightRect},
                     {"the primary monitor is deleted", {{"--delmonitor", "right"}}, kLeftRect}}},
        // A new mode on Xvfb's output makes the screen smaller, as undocking a laptop does:
        // a RandR screen change.
        RuntimeCase{"ScreenShrinks",
                    {},
                    Rect{0, 0, 3840, 1440},
                    {{"the output's mode becomes 1920x1080",
                      {{"--newmode", "small", "0", "1920", "0", "0", "0", "1080", "0", "0", "0"},
                       {"--addmode", "screen", "small"},
                       {"--output", "screen", "--mode", "small", "--fb", "1920x1080"}},
                      Rect{0, 0, 1920, 1080}}}}),
    [](const ::testing::TestParamInfo<RuntimeCase>& param) { return param.param.name; });
