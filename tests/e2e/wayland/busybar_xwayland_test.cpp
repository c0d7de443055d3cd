// busybar's X window through the Xwayland of a compositor without the layer shell (mutter),
// beside a native Wayland terminal: it takes no keyboard at start, a click on it gives it the
// keys whether the pointer came to rest on it first or not, and one click on the terminal
// gives them back. Input goes through mutter's RemoteDesktop D-Bus API; the test reads the X
// focus and the meter's pixels through Xwayland with mutter's cookie.
#include <gtest/gtest.h>
#include <stdlib.h>  // for setenv

#include <cstdio>  // for std::snprintf
#include <string>
#include <thread>  // for std::this_thread::sleep_for
#include <vector>

#include "busybar_session.h"
#include "screen_image.h"
#include "text_file.h"
#include "wait_until.h"
#include "wayland_fixture.h"
#include "x_display.h"

constexpr Millis kReadyTimeout{20'000};
constexpr Millis kShortWait{5'000};
// How long busybar gets to act on keys before the test looks at whether it still runs.
constexpr Millis kSettle{400};

// The left button, as evdev numbers it.
constexpr int kLeftButton = 272;

// Points on the 1024x768 monitor: the default meter's middle, and the terminal, which mutter
// centres.
constexpr int kMeterX = 1019, kMeterY = 651;
constexpr int kTerminalX = 512, kTerminalY = 384;

// A key tap for each character; printable ASCII characters are their own keysyms.
static std::vector<std::string> KeySteps(const std::string& text) {
    std::vector<std::string> steps;
    char step[16];
    for (const char c : text) {
        std::snprintf(step, sizeof step, "key=%x", static_cast<unsigned>(c));
        steps.push_back(step);
    }
    return steps;
}

struct ClickCase {
    const char* name;
    int restMs;  // how long the pointer rests on the meter before the click
};

static void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class BusybarXwaylandTest : public WaylandTest, public ::testing::WithParamInterface<ClickCase> {
protected:
    CompositorSession& mutter = session;
    XDisplay xwayland;
    RemoteDesktop remote;   // one session of the input API for the whole test
    std::string typedPath;  // what the terminal's cat writes

    void SetUp() override {
        WaylandTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(StartMutter(&mutter, tempDir, 1024, 768, /*xwayland=*/true))
            << "mutter did not start; its messages:\n"
            << CompositorLog();
        for (const std::string& entry : mutter.env) {
            if (entry.starts_with("XAUTHORITY=")) {
                ASSERT_EQ(setenv("XAUTHORITY", entry.c_str() + 11, 1), 0);
            }
        }
        ASSERT_TRUE(ConnectDisplay(&xwayland, ":0")) << "cannot connect to mutter's Xwayland";
        ASSERT_TRUE(OpenRemoteDesktop(mutter, &remote));
        typedPath = mutter.user.home + "/typed";
    }

    void TearDown() override {
        if (remote.steps >= 0) {
            EXPECT_TRUE(CloseRemoteDesktop(&remote));
        }
        DisconnectDisplay(&xwayland);
        WaylandTest::TearDown();
    }

    // Moves the pointer from the monitor's top left corner to the point and clicks there. mutter
    // passes a button to X clients only from a device that moved the pointer onto their window.
    // For an X window `window`, the click waits until Xwayland has the pointer on it (a button
    // that comes sooner may reach no one), and then lets the pointer rest there for `restMs`.
    bool ClickAt(int x, int y, uint32_t window, int restMs) {
        if (!RemoteDesktopStep(&remote, "move=-4000,-4000") ||
            !RemoteDesktopStep(&remote, "move=" + std::to_string(x) + "," + std::to_string(y))) {
            return false;
        }
        if (window != 0) {
            EXPECT_TRUE(WaitUntil([&] { return PointerWindow(&xwayland) == window; }, kShortWait))
                << "the pointer did not reach the window";
            std::this_thread::sleep_for(Millis(restMs));
        }
        return RemoteDesktopStep(&remote, "press=" + std::to_string(kLeftButton)) &&
               RemoteDesktopStep(&remote, "release=" + std::to_string(kLeftButton));
    }

    bool Type(const std::string& text) {
        for (const std::string& step : KeySteps(text)) {
            if (!RemoteDesktopStep(&remote, step)) return false;
        }
        return true;
    }

    bool MeterFocused(uint32_t meter) {
        const uint32_t focus = QueryInputFocus(&xwayland);
        return focus == meter || focus == TopLevelOf(&xwayland, meter);
    }

    // The value the meter shows, read through Xwayland; -1 when it shows none.
    int ShownMeterValue(uint32_t meter) {
        WindowPlace place;
        Image client;
        if (!QueryWindowPlace(&xwayland, meter, &place) ||
            !GrabImage(&xwayland, meter, 1, 1, place.width - 2, place.height - 2, &client)) {
            return -1;
        }
        return ShownValue(client, kQuickShape);
    }

    void ExpectTyped(const std::string& text) {
        EXPECT_TRUE(WaitUntil([&] { return ReadText(typedPath) == text; }, kShortWait))
            << "the terminal got \"" << ReadText(typedPath) << "\", not \"" << text << "\"";
    }

    void ExpectStillRunning(Child* busybar) {
        std::this_thread::sleep_for(kSettle);
        const ChildEnd end = WaitChild(busybar, Millis(0));
        EXPECT_EQ(end.kind, ChildEnd::kRunning) << "busybar " << DescribeEnd(end);
    }
};

TEST_P(BusybarXwaylandTest, TakesTheKeysOnlyWhenClickedAndGivesThemBack) {
    const ClickCase& c = GetParam();
    // The terminal keeps what it is given, character by character.
    ASSERT_NE(SpawnClient({"foot", "sh", "-c", "stty -icanon -echo; exec cat > typed"}), nullptr);
    // Ready once dots typed into it arrive; the input API loses a new session's first keys.
    ASSERT_TRUE(WaitUntil([&] { return Type(".") && !ReadText(typedPath).empty(); }, kReadyTimeout))
        << "foot got no keys; mutter's messages:\n"
        << CompositorLog();
    std::this_thread::sleep_for(kSettle);
    const std::string ready = ReadText(typedPath);

    std::vector<std::string> argv = {BusybarPath()};
    const std::vector<std::string> meterArgs = QuickMeter(600);
    argv.insert(argv.end(), meterArgs.begin(), meterArgs.end());
    Child* busybar = SpawnClient(argv);
    ASSERT_NE(busybar, nullptr);
    const uint32_t meter = WaitForMappedWindow(&xwayland, "busybar", "busybar", kReadyTimeout);
    ASSERT_NE(meter, 0u) << "busybar " << DescribeEnd(WaitChild(busybar, Millis(0)))
                         << ", stderr:\n"
                         << LinesSoFar(*busybar, Stream::kErr);
    {
        SCOPED_TRACE("no keys at start: text typed at once reaches the terminal whole");
        ASSERT_TRUE(Type(" hello q world"));
        ExpectTyped(ready + " hello q world");
        ExpectStillRunning(busybar);
    }
    {
        SCOPED_TRACE("a click on the meter gives it the keys: Up raises the bar");
        ASSERT_TRUE(ClickAt(kMeterX, kMeterY, meter, c.restMs));
        EXPECT_TRUE(WaitUntil([&] { return MeterFocused(meter); }, kShortWait))
            << "busybar did not take the focus; it is on " << QueryInputFocus(&xwayland);
        ASSERT_TRUE(RemoteDesktopStep(&remote, "key=ff52"));
        EXPECT_TRUE(WaitUntil([&] { return ShownMeterValue(meter) == 2; }, kShortWait))
            << "the meter shows " << ShownMeterValue(meter) << ", not 2";
        ExpectTyped(ready + " hello q world");
    }
    {
        SCOPED_TRACE("one click on the terminal gives it the keys back: a q leaves busybar");
        ASSERT_TRUE(ClickAt(kTerminalX, kTerminalY, 0, 0));
        EXPECT_TRUE(WaitUntil([&] { return !MeterFocused(meter); }, kShortWait))
            << "busybar kept the focus";
        ASSERT_TRUE(Type("xq"));
        ExpectTyped(ready + " hello q worldxq");
        ExpectStillRunning(busybar);
    }
    {
        SCOPED_TRACE("clicked again, q ends busybar with 90");
        ASSERT_TRUE(ClickAt(kMeterX, kMeterY, meter, c.restMs));
        EXPECT_TRUE(WaitUntil([&] { return MeterFocused(meter); }, kShortWait));
        ASSERT_TRUE(Type("q"));
        const ChildEnd end = WaitChild(busybar, kShortWait);
        EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
        EXPECT_EQ(end.code, kBusybarExitStatus);
    }
}

INSTANTIATE_TEST_SUITE_P(Clicks, BusybarXwaylandTest,
                         ::testing::Values(ClickCase{"AsThePointerArrives", 0},
                                           ClickCase{"AfterThePointerRests", 1'000}),
                         [](const ::testing::TestParamInfo<ClickCase>& param) {
                             return param.param.name;
                         });
