// busybar under real window managers: placed where its lines say within the work area, never
// given the keyboard focus (at start, when the active window closes, by Alt+Tab), above
// maximised windows and on every workspace, taking the keys once clicked and giving them back
// at one click on another window.
#include <gtest/gtest.h>
#include <signal.h>  // for SIGTERM
#include <unistd.h>  // for gethostname

#include <algorithm>  // for std::replace
#include <cstdio>     // for snprintf
#include <string>
#include <thread>  // for std::this_thread::sleep_for
#include <vector>

#include "desktop_session.h"
#include "desktop_state.h"
#include "wait_until.h"
#include "xtest_input.h"

// A period far longer than any test: only the keys move the meter.
static const std::vector<std::string> kKeyedMeter = QuickMeter(600);

// How long to wait before asserting that something did not happen (the focus did not move,
// busybar did not end): a round trip has passed by then, and this gives the window manager and
// busybar time to act on what they were sent.
constexpr Millis kSettle{400};
// How long the window manager and busybar get for what a check waits for (a move, a repaint).
constexpr Millis kShortWait{3'000};

struct DesktopCase {
    const char* name;
    WindowManager wm;
};

static void PrintTo(const DesktopCase& desktop, std::ostream* out) { *out << desktop.name; }

class WindowManagerTest : public DesktopTest, public ::testing::WithParamInterface<DesktopCase> {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(StartDesktop(GetParam().wm));
    }

    // The work area placement measures, found by the test: the primary monitor without the
    // panels.
    Rect WorkArea() {
        Rect monitor;
        EXPECT_TRUE(PrimaryMonitor(&display, &monitor)) << "RandR lists no monitor";
        return UsableArea(&display, monitor);
    }

    bool Focused(const BusybarSession& bar) {
        const uint32_t focus = QueryInputFocus(&display);
        return focus == bar.window || focus == TopLevelOf(&display, bar.window);
    }

    // After kSettle: busybar still runs, has neither the X input focus nor the window
    // manager's active window, and is not marked as demanding attention.
    void ExpectStillRunningWithoutFocus(BusybarSession* bar) {
        std::this_thread::sleep_for(kSettle);
        const ChildEnd end = WaitForEnd(bar, Millis(0));
        EXPECT_EQ(end.kind, ChildEnd::kRunning) << "busybar " << DescribeEnd(end);
        EXPECT_FALSE(Focused(*bar)) << "busybar has the input focus";
        EXPECT_NE(ActiveWindow(&display), bar->window) << "busybar is the active window";
        EXPECT_FALSE(HasWindowState(&display, bar->window, "_NET_WM_STATE_DEMANDS_ATTENTION"));
    }

    // True when the screen shows the colour in the middle of the window: a compositing window
    // manager shows a window a few frames after placing it, and mutter goes on showing the
    // last workspace's windows while it slides them away, where a click still lands on them.
    bool ShowsInItsMiddle(uint32_t window, uint32_t rgb) {
        const Rect outer = OuterRect(window);
        Image middle;
        return GrabImage(&display, display.root, outer.x + outer.width / 2,
                         outer.y + outer.height / 2, 1, 1, &middle) &&
               PixelAt(middle, 0, 0) == rgb;
    }

    // A window's id and WM_CLASS (or its frame's client's), for failure messages.
    std::string DescribeWindow(uint32_t window) {
        char id[16];
        snprintf(id, sizeof id, "0x%x", window);
        std::string wmClass;
        if (!GetProperty(&display, window, "WM_CLASS", &wmClass)) {
            for (uint32_t client : FindWindowsByClass(&display, "", "")) {
                if (TopLevelOf(&display, client) == window) {
                    GetProperty(&display, client, "WM_CLASS", &wmClass);
                }
            }
        }
        std::replace(wmClass.begin(), wmClass.end(), '\0', ' ');
        return std::string(id) + (wmClass.empty() ? "" : " (" + wmClass + ")");
    }

    // Types the letters into whichever window has the focus.
    void Type(const std::string& letters) {
        for (char letter : letters) {
            ASSERT_TRUE(TapKeyNamed(&display, std::string(1, letter))) << letter;
        }
    }

    // Starts busybar anew if an earlier check ended it, so later checks still run.
    void KeepRunning(BusybarSession* bar) {
        if (WaitForEnd(bar, Millis(0)).kind == ChildEnd::kRunning) return;
        ASSERT_TRUE(StartBusybar(bar, kKeyedMeter));
    }
};

// A geometry and where it puts the meter: so many pixels from the work area's left or right
// edge and from its top or bottom edge.
struct GeometryCase {
    const char* name;
    std::vector<std::string> arguments;
    int width, height;
    bool fromRight;
    int xGap;
    bool fromTop;
    int yGap;
};

static const GeometryCase kGeometries[] = {
    {"defaults", {}, 10, 234, true, 0, false, 0},
    {"100x50+10+20", {"100x50+10+20"}, 100, 50, false, 10, false, 20},
    {"100x50-10-20", {"100x50-10-20"}, 100, 50, true, 10, true, 20},
    {"-x 100x50+10+20", {"-x", "100x50+10+20"}, 100, 50, false, 10, true, 20},
    {"-h 234x10-0-0", {"-h", "234x10-0-0"}, 234, 10, true, 0, true, 0},
};

TEST_P(WindowManagerTest, PlacesTheMeterWhereItsLinesSayWithinTheWorkArea) {
    const Rect area = WorkArea();
    SCOPED_TRACE(::testing::Message() << "work area " << area);
    for (const GeometryCase& g : kGeometries) {
        SCOPED_TRACE(g.name);
        const int left = g.fromRight ? area.width - g.xGap - g.width : g.xGap;
        const int top = g.fromTop ? g.yGap : area.height - g.yGap - g.height;
        const Rect expected{area.x + left, area.y + top, g.width, g.height};
        BusybarSession bar;
        ASSERT_TRUE(StartBusybar(&bar, g.arguments));
        EXPECT_EQ(bar.sizeLine, SizeLine(area.width, area.height));
        // The line counts y up from the area's bottom edge.
        EXPECT_EQ(bar.placeLine, "Window to be created at: " + std::to_string(left) + ", " +
                                     std::to_string(area.height - top - g.height) + ", of size " +
                                     std::to_string(g.width) + " x " + std::to_string(g.height));
        EXPECT_EQ(WaitForPlace(bar.window, expected, kShortWait), expected);
        if (g.arguments.empty()) {
            EXPECT_TRUE(area.Contains(OuterRect(bar.window))) << "the meter is not wholly shown";
        }
        ASSERT_TRUE(SignalChild(bar.process, SIGTERM));
        ASSERT_NE(WaitForEnd(&bar).kind, ChildEnd::kRunning);
    }
}

TEST_P(WindowManagerTest, NeverTakesTheFocusStaysInSightAndTakesKeysWhenClicked) {
    TargetWindow a, b;
    ASSERT_TRUE(StartTarget(0x0000FF, "300x200+40+40", &a));
    ASSERT_TRUE(StartTarget(0xFF00FF, "300x200+380+40", &b));
    // B is the active window, as far as the window manager says so.
    RequestActivate(&display, b.window);
    WaitUntil([&] { return ActiveWindow(&display) == b.window; }, kShortWait);
    BusybarSession bar;
    ASSERT_TRUE(StartBusybar(&bar, kKeyedMeter));
    {
        SCOPED_TRACE("no focus at start: a q typed at once reaches B");
        ASSERT_NO_FATAL_FAILURE(Type("q"));
        const std::string pressed = "key press " + std::to_string(KeycodeForName(&display, "q"));
        EXPECT_TRUE(WaitForLine(b.process, Stream::kOut, pressed, kShortWait))
            << "B got: " << LinesSoFar(*b.process, Stream::kOut);
        ExpectStillRunningWithoutFocus(&bar);
    }
    ASSERT_NO_FATAL_FAILURE(KeepRunning(&bar));
    {
        SCOPED_TRACE("what task lists and pagers read");
        std::vector<uint32_t> pid;
        EXPECT_TRUE(GetCardinalsProperty(&display, bar.window, "_NET_WM_PID", &pid) &&
                    pid.size() == 1 && static_cast<pid_t>(pid[0]) == bar.process->pid)
            << "_NET_WM_PID is not busybar's pid";
        char host[256] = {};
        ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
        std::string machine;
        EXPECT_TRUE(GetTextProperty(&display, bar.window, "WM_CLIENT_MACHINE", &machine));
        EXPECT_EQ(machine, host);
        std::vector<uint32_t> icon;
        EXPECT_TRUE(GetCardinalsProperty(&display, bar.window, "_NET_WM_ICON", &icon) &&
                    icon.size() > 2 && icon[0] > 0 && icon[1] > 0 &&
                    icon.size() >= 2 + uint64_t{icon[0]} * icon[1])
            << "no ARGB icon in _NET_WM_ICON";
        std::vector<uint32_t> clients;
        EXPECT_TRUE(GetCardinalsProperty(&display, display.root, "_NET_CLIENT_LIST", &clients) &&
                    std::find(clients.begin(), clients.end(), bar.window) != clients.end())
            << "busybar is not in the window manager's client list";
        EXPECT_FALSE(HasWindowState(&display, bar.window, "_NET_WM_STATE_SKIP_TASKBAR"));
        std::string title;
        EXPECT_TRUE(GetTextProperty(&display, bar.window, "WM_NAME", &title));
        EXPECT_EQ(title, "BusyBar");
    }
    {
        SCOPED_TRACE("no focus when the active window closes: typing quit leaves it running");
        ASSERT_TRUE(RequestClose(&display, b.window));
        EXPECT_TRUE(WaitUntil([&] { return !IsViewable(&display, b.window); }, kShortWait))
            << "the window manager did not close B";
        std::this_thread::sleep_for(kSettle);
        ASSERT_NO_FATAL_FAILURE(Type("quit"));
        ExpectStillRunningWithoutFocus(&bar);
    }
    ASSERT_NO_FATAL_FAILURE(KeepRunning(&bar));
    {
        SCOPED_TRACE("no focus by Alt+Tab: a q typed next leaves it running");
        const uint8_t alt = KeycodeForName(&display, "Alt_L");
        ASSERT_TRUE(PressKey(&display, alt) && TapKeyNamed(&display, "Tab") &&
                    ReleaseKey(&display, alt));
        std::this_thread::sleep_for(kSettle);
        ASSERT_NO_FATAL_FAILURE(Type("q"));
        ExpectStillRunningWithoutFocus(&bar);
    }
    ASSERT_NO_FATAL_FAILURE(KeepRunning(&bar));
    {
        SCOPED_TRACE("above a maximised window that is activated");
        TargetWindow c;
        constexpr uint32_t kCover = 0x808000;
        ASSERT_TRUE(StartTarget(kCover, "200x150+0+0", &c));
        RequestMaximize(&display, c.window);
        RequestActivate(&display, c.window);
        const Rect meter = OuterRect(bar.window);
        auto covers = [&] {
            const Rect cover = OuterRect(c.window);
            return cover.x < meter.Right() && meter.x < cover.Right() && cover.y < meter.Bottom() &&
                   meter.y < cover.Bottom();
        };
        // A tiling window manager keeps C to its tile, which may not reach the meter.
        WaitUntil(covers, kShortWait);
        EXPECT_TRUE(WaitUntil([&] { return ShowsInItsMiddle(c.window, kCover); }, kShortWait))
            << "C is not shown";
        SCOPED_TRACE(::testing::Message() << "C at " << OuterRect(c.window) << ", the meter at "
                                          << meter << (covers() ? "" : " (C does not cover it)"));
        Image client;
        const bool shown = WaitForClient(
            bar,
            [&](const Image& image) {
                return ShownValue(image, kQuickShape) >= 0 &&
                       CountPixels(image, 0, 0, image.width, image.height, kCover) == 0;
            },
            &client, kShortWait);
        EXPECT_TRUE(shown) << "the meter's pixels are not on the screen: "
                           << CountPixels(client, 0, 0, client.width, client.height, kCover)
                           << " of " << client.width * client.height << " show C";
    }
    {
        SCOPED_TRACE("on every workspace");
        EXPECT_TRUE(SwitchWorkspace()) << "the window manager did not switch workspace";
        EXPECT_TRUE(WaitUntil([&] { return IsViewable(&display, bar.window); }, kShortWait))
            << "the meter is hidden on the second workspace";
        EXPECT_TRUE(WaitForValue(bar, kQuickShape, 0, nullptr, {}, kShortWait))
            << "the meter's pixels are not on the screen";
    }
    TargetWindow d;
    {
        SCOPED_TRACE("a click gives it the keys: Up raises the bar");
        // D, on this workspace, has the keys until then.
        constexpr uint32_t kTarget = 0x00FFFF;
        ASSERT_TRUE(StartTarget(kTarget, "300x200+40+40", &d));
        // The click back on D below must land on D, not on the first workspace's C.
        ASSERT_TRUE(WaitUntil([&] { return ShowsInItsMiddle(d.window, kTarget); }, kShortWait))
            << "D is not shown";
        const Rect meter = OuterRect(bar.window);
        ASSERT_TRUE(MovePointerTo(&display, meter.x + meter.width / 2, meter.y + meter.height / 2));
        ASSERT_TRUE(ClickButton(&display, 1));
        EXPECT_TRUE(WaitUntil([&] { return Focused(bar); }, kShortWait))
            << "busybar did not take the focus when clicked; the focus is on "
            << DescribeWindow(QueryInputFocus(&display)) << ", the active window is "
            << DescribeWindow(ActiveWindow(&display)) << ", busybar's is "
            << DescribeWindow(bar.window);
        ASSERT_TRUE(TapKeyNamed(&display, "Up"));
        // The quick meter steps up by 2.
        EXPECT_TRUE(WaitForValue(bar, kQuickShape, 2, nullptr, {}, kShortWait))
            << "Up did not raise the bar";
    }
    {
        SCOPED_TRACE("one click on another window gives it the keys back: a q reaches D");
        const Rect other = OuterRect(d.window);
        ASSERT_TRUE(MovePointerTo(&display, other.x + other.width / 2, other.y + other.height / 2));
        ASSERT_TRUE(ClickButton(&display, 1));
        EXPECT_TRUE(WaitUntil([&] { return !Focused(bar); }, kShortWait))
            << "busybar kept the focus";
        std::this_thread::sleep_for(kSettle);
        ASSERT_NO_FATAL_FAILURE(Type("q"));
        const std::string pressed = "key press " + std::to_string(KeycodeForName(&display, "q"));
        EXPECT_TRUE(WaitForLine(d.process, Stream::kOut, pressed, kShortWait))
            << "D got: " << LinesSoFar(*d.process, Stream::kOut);
        ExpectStillRunningWithoutFocus(&bar);
    }
    ASSERT_NO_FATAL_FAILURE(KeepRunning(&bar));
    {
        SCOPED_TRACE("clicked again, q ends it");
        const Rect meter = OuterRect(bar.window);
        ASSERT_TRUE(MovePointerTo(&display, meter.x + meter.width / 2, meter.y + meter.height / 2));
        ASSERT_TRUE(ClickButton(&display, 1));
        EXPECT_TRUE(WaitUntil([&] { return Focused(bar); }, kShortWait))
            << "busybar did not take the focus when clicked again";
        ASSERT_TRUE(TapKeyNamed(&display, "q"));
        const ChildEnd end = WaitForEnd(&bar, kShortWait);
        EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
        EXPECT_EQ(end.code, kBusybarExitStatus) << DescribeEnd(end);
    }
}

INSTANTIATE_TEST_SUITE_P(Busybar, WindowManagerTest,
                         ::testing::Values(DesktopCase{"Openbox", WindowManager::kOpenbox},
                                           DesktopCase{"Fluxbox", WindowManager::kFluxbox},
                                           DesktopCase{"Xfwm4WithXfcePanel", WindowManager::kXfwm4},
                                           DesktopCase{"Icewm", WindowManager::kIcewm},
                                           DesktopCase{"I3", WindowManager::kI3},
                                           DesktopCase{"Mutter", WindowManager::kMutter},
                                           DesktopCase{"Kwin", WindowManager::kKwin}),
                         [](const ::testing::TestParamInfo<DesktopCase>& param) {
                             return param.param.name;
                         });

class WorkAreaChangeTest : public DesktopTest {};

// A panel that appears while busybar runs shrinks the work area: busybar writes both lines
// again and moves clear of it.
TEST_F(WorkAreaChangeTest, PlacesItselfAgainWhenAPanelAppears) {
    ASSERT_TRUE(StartDesktop(WindowManager::kOpenbox));
    BusybarSession bar;
    ASSERT_TRUE(StartBusybar(&bar, {}));
    constexpr int kPanelHeight = 40;
    ASSERT_NE(MapBottomPanel(&display, kPanelHeight), 0u);
    const int height = display.height - kPanelHeight;
    EXPECT_TRUE(WaitUntil(
        [&] {
            Rect area;
            return ReadWorkAreaProperty(&display, &area) && area.height == height;
        },
        kShortWait))
        << "openbox did not shrink _NET_WORKAREA for the panel";
    std::string line;
    if (WaitForPlacementAgain(bar, SizeLine(display.width, height), kShortWait, &line)) {
        EXPECT_EQ(line, "Window to be created at: " + std::to_string(display.width - 10) +
                            ", 0, of size 10 x 234");
    }
    const Rect expected{display.width - 10, height - 234, 10, 234};
    EXPECT_EQ(WaitForPlace(bar.window, expected, kShortWait), expected);
}
