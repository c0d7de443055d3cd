// busybar through the Xwayland of weston, run on its X11 backend on a private Xvfb (its headless
// backend has no seat, so nothing could be typed): weston's X window manager focuses every
// window it manages as it maps, whatever the window's hints say. Text typed right after busybar
// starts reaches another X client whole, its q leaves busybar running, and weston shows the
// meter where its lines say. weston runs as root here, unlike the other compositors: its
// Xwayland admits only clients of its own user, and the test asks that X server itself who
// has the focus.
#include <gtest/gtest.h>
#include <sys/stat.h>  // for mkdir

#include <deque>
#include <string>
#include <thread>  // for std::this_thread::sleep_for
#include <vector>

#include "busybar_session.h"
#include "desktop_state.h"  // for ActiveWindow
#include "screen_image.h"
#include "text_file.h"
#include "wait_until.h"
#include "wayland_fixture.h"
#include "x_display.h"
#include "x_server.h"
#include "xtest_input.h"

constexpr Millis kStartTimeout{30'000};
constexpr Millis kShortWait{5'000};
// How long busybar and weston get to act on keys before the test looks at what they did.
constexpr Millis kSettle{400};
constexpr Millis kPollInterval{25};
constexpr Millis kStopGrace{5'000};

// Where a frame is on weston's output, which its X11 backend shows at the Xvfb's top left.
struct FrameRect {
    int x, y, width, height;
};

struct WestonCase {
    const char* name;
    std::vector<std::string> args;
    FrameRect frame;  // on the 1024x768 output
};

static void PrintTo(const WestonCase& c, std::ostream* os) { *os << c.name; }

class BusybarWestonTest : public WaylandTest, public ::testing::WithParamInterface<WestonCase> {
protected:
    XServer outer;  // the Xvfb weston shows its output in and reads its input from
    XDisplay outerDisplay;
    XDisplay xwayland;  // weston's Xwayland, where busybar and the target client run
    std::string xwaylandName;
    std::string runtimeDir;

    void SetUp() override {
        WaylandTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(StartXvfb(&outer, 1024, 768, tempDir + "/xvfb.log"));
        ASSERT_TRUE(ConnectDisplay(&outerDisplay, outer.name));
        runtimeDir = tempDir + "/weston-runtime";
        ASSERT_EQ(mkdir(runtimeDir.c_str(), 0700), 0);
        session.logPath = tempDir + "/weston.log";
        SpawnOptions weston;
        weston.argv = {"weston",
                       "--backend=x11-backend.so",
                       "--use-pixman",
                       "--xwayland",
                       "--width=1024",
                       "--height=768",
                       "--socket=wayland-weston"};
        weston.env = {"XDG_RUNTIME_DIR=" + runtimeDir, "DISPLAY=" + outer.name};
        weston.captureOutput = false;
        weston.outputFile = session.logPath;
        ASSERT_TRUE(SpawnChild(&session.process, weston));
        ASSERT_TRUE(WaitUntil(
            [&] { return XwaylandDisplayFromLog(CompositorLog(), &xwaylandName); }, kStartTimeout))
            << "weston set up no Xwayland; its messages:\n"
            << CompositorLog();
        // weston starts Xwayland when the first client connects.
        ASSERT_TRUE(
            WaitUntil([&] { return ConnectDisplay(&xwayland, xwaylandName); }, kStartTimeout))
            << "cannot connect to weston's Xwayland on " << xwaylandName << "; weston's messages:\n"
            << CompositorLog();
        ASSERT_TRUE(WaitUntilManaging(&xwayland, &session.process, kStartTimeout))
            << "weston's X window manager did not start; its messages:\n"
            << CompositorLog();
    }

    void TearDown() override {
        for (Child& child : children_) StopChild(&child, kStopGrace);
        children_.clear();
        DisconnectDisplay(&xwayland);
        DisconnectDisplay(&outerDisplay);
        WaylandTest::TearDown();
        StopXvfb(&outer);
    }

    // Starts an X client of weston's Xwayland in weston's session; it is ended at the end.
    Child* SpawnXClient(const std::vector<std::string>& argv) {
        Child& child = children_.emplace_back();
        SpawnOptions options;
        options.argv = argv;
        options.env = {"XDG_RUNTIME_DIR=" + runtimeDir, "DISPLAY=" + xwaylandName,
                       "WAYLAND_DISPLAY=wayland-weston"};
        if (!SpawnChild(&child, options)) {
            ADD_FAILURE() << "cannot start " << argv.front();
            return nullptr;
        }
        return &child;
    }

    // The frame as the Xvfb shows it: a black border round the empty meter's white.
    bool FrameShown(const FrameRect& f) {
        Image image;
        if (!GrabImage(&outerDisplay, outerDisplay.root, f.x, f.y, f.width, f.height, &image)) {
            return false;
        }
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) {
                const bool border = x == 0 || y == 0 || x == f.width - 1 || y == f.height - 1;
                if (PixelAt(image, x, y) != (border ? kRgbBlack : kRgbWhite)) return false;
            }
        }
        return true;
    }

    // The key presses the target client has reported so far.
    int KeyPressesOf(Child* client) {
        std::string line;
        while (ReadLine(client, Stream::kOut, &line, kPollInterval)) {
        }
        int presses = 0;
        for (const std::string& seen : client->out.lines) {
            if (seen.starts_with("key press ")) ++presses;
        }
        return presses;
    }

private:
    std::deque<Child> children_;  // a deque keeps the pointers handed out valid
};

// Text typed as soon as weston shows the meter goes whole to the X client that had the keys,
// the q in it included; weston shows the meter where its lines say, and neither focuses it nor
// makes it the active window.
TEST_P(BusybarWestonTest, TakesNoFocusAtStartAndIsShownWhereAsked) {
    const WestonCase& c = GetParam();
    Child* target = SpawnXClient({E2E_TARGET_CLIENT_PATH, "--echo", "--geometry", "300x200+40+40"});
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(WaitForLine(target, Stream::kOut, "ready", kStartTimeout));
    const uint32_t targetWindow =
        WaitForMappedWindow(&xwayland, "e2e_target", "E2eTarget", kStartTimeout);
    ASSERT_NE(targetWindow, 0u);
    ASSERT_TRUE(WaitUntil([&] { return ActiveWindow(&xwayland) == targetWindow; }, kShortWait))
        << "weston did not activate the target client";

    std::vector<std::string> argv = {BusybarPath(), "-c", "600"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Child* busybar = SpawnXClient(argv);
    ASSERT_NE(busybar, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return FrameShown(c.frame); }, kStartTimeout))
        << "weston does not show the meter at " << c.frame.x << "," << c.frame.y << " "
        << c.frame.width << "x" << c.frame.height << "; busybar "
        << DescribeEnd(WaitChild(busybar, Millis(0))) << ", stderr:\n"
        << LinesSoFar(*busybar, Stream::kErr);
    const uint32_t meter = WaitForMappedWindow(&xwayland, "busybar", "busybar", kShortWait);
    ASSERT_NE(meter, 0u);

    const std::vector<std::string> keys = {"a", "b", "c", "space", "q", "space", "x", "y", "z"};
    for (const std::string& key : keys) ASSERT_TRUE(TapKeyNamed(&outerDisplay, key)) << key;
    EXPECT_TRUE(WaitUntil([&] { return KeyPressesOf(target) == static_cast<int>(keys.size()); },
                          kShortWait))
        << "the target client got " << KeyPressesOf(target) << " of " << keys.size()
        << " keys: " << LinesSoFar(*target, Stream::kOut) << "; weston's messages:\n"
        << CompositorLog();
    std::this_thread::sleep_for(kSettle);
    const ChildEnd end = WaitChild(busybar, Millis(0));
    EXPECT_EQ(end.kind, ChildEnd::kRunning) << "busybar " << DescribeEnd(end);
    const uint32_t focus = QueryInputFocus(&xwayland);
    EXPECT_TRUE(focus != meter && focus != TopLevelOf(&xwayland, meter))
        << "busybar has the input focus";
    EXPECT_NE(ActiveWindow(&xwayland), meter) << "busybar is the active window";
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, BusybarWestonTest,
    ::testing::Values(WestonCase{"Defaults", {}, {1014, 534, 10, 234}},
                      WestonCase{"PlusPlus", {"100x50+10+20"}, {10, 698, 100, 50}}),
    [](const ::testing::TestParamInfo<WestonCase>& param) { return param.param.name; });
