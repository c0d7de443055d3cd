// busybar on the compositors of Debian 13, run headless in a Debian 13 root (tools/trixie-root):
// it never takes the keyboard by itself (text typed into a terminal right after its start
// arrives whole), a click on the meter gives it the keys (also after the pointer rested on it),
// a click back on the terminal gives them back, and its frame is at the corner place asked for.
// One compositor start per test; the table holds the compositors: sway 1.10, labwc 0.8 and kwin
// 6.3, where the meter is a layer surface, and weston 14, mutter 48 and gnome-shell 48, where it
// is an X window through their Xwayland.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>   // for std::sscanf, std::snprintf
#include <cstdlib>  // for std::abs
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>  // for std::this_thread::sleep_for
#include <vector>

#include "busybar_session.h"
#include "compositor_driver.h"
#include "debian13_root.h"
#include "desktop_state.h"
#include "text_file.h"
#include "wait_until.h"
#include "wayland_fixture.h"
#include "x_display.h"

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr Millis kShownTimeout{20'000};
constexpr Millis kPollInterval{50};
// How long to wait before asserting that something did not happen (busybar did not end).
constexpr Millis kSettle{500};
// How long the pointer rests on the meter before a click, as a user's would.
constexpr Millis kRest{1'000};
// How long the one wtype of a focus test waits between the meter's key and the text for the
// window that takes the keys: long enough to move the focus on a loaded machine.
constexpr Millis kTypingPause{10'000};
// Twice the compositors' repeat delay: a key released sooner has not repeated by then.
constexpr Millis kRepeatSettle{1'200};

// A terminal the test types into: the file its `cat` writes, and what that held once the
// terminal had the keyboard.
struct Terminal {
    std::string path;
    std::string atStart;
};

struct CompositorCase {
    const char* name;
    const CompositorDriver* driver;  // how the test starts it and drives it
    // Why a click on the meter does not give it the keys there (the click tests leave the
    // compositor out); null where it does.
    const char* clickGivesNoKeys = nullptr;
    // The rows a bar of the compositor's own reserves at the output's top, below which the
    // meter's place is counted.
    int topBar = 0;
    // Why a window that the compositor focuses (one that opens, one a binding chooses) does not
    // take the keys from the clicked meter there (the focus tests leave the compositor out);
    // null where it does.
    const char* focusStaysOnMeter = nullptr;
};

static void PrintTo(const CompositorCase& c, std::ostream* out) { *out << c.name; }

static const CompositorCase kCompositors[] = {
    {.name = "Sway", .driver = &kSwayDriver},
    {.name = "Labwc",
     .driver = &kLabwcDriver,
     .focusStaysOnMeter =
         "labwc moves no focus away from a top-layer surface that asks for the keys exclusively, "
         "and takes the keys at once from one that asks on demand instead, so no leave ever tells "
         "the meter; the keys come back when the pointer leaves it"},
    {.name = "Kwin", .driver = &kKwinDriver},
    {.name = "Weston",
     .driver = &kWestonDriver,
     .clickGivesNoKeys = "weston's X window manager focuses every window it manages as it maps, so "
                         "the meter is left unmanaged there and never takes the keys"},
    {.name = "Mutter", .driver = &kMutterDriver},
    {.name = "GnomeShell", .driver = &kGnomeShellDriver, .topBar = 32},
};

// The rows of the table for which `keep` holds.
static std::vector<CompositorCase> CompositorsWhere(bool (*keep)(const CompositorCase&)) {
    std::vector<CompositorCase> kept;
    for (const CompositorCase& c : kCompositors) {
        if (keep(c)) kept.push_back(c);
    }
    return kept;
}

static std::string CaseName(const ::testing::TestParamInfo<CompositorCase>& param) {
    return param.param.name;
}

// A meter whose period is far longer than any test, so that only its arrow keys move it, on a
// short scale: Up takes it from 0 to 2, then to 4.
static const std::vector<std::string> kKeyedMeter = {
    "-c", "1000", "-m", "9", "-n", "3", "-w", "6", "-u", "2", "-d", "3", "20x200+100+100"};
// Where the keyed meter is asked to be ("20x200+100+100": 100 from the left and the bottom).
static constexpr OutputRect kKeyedFrame{100, kHeight - 100 - 200, 20, 200};
// The meter is clicked in its top rows; a pointer drawn there (labwc draws it into screenshots)
// stays above this row of the client, below which the bar is read.
static constexpr int kClickRow = 40;
// A place on the maximised terminal away from the meter.
static constexpr int kTerminalX = kWidth / 2;
static constexpr int kTerminalY = kHeight / 2;

class Debian13Test : public WaylandTest, public ::testing::WithParamInterface<CompositorCase> {
protected:
    const CompositorDriver& driver = *GetParam().driver;
    DrivenCompositor driven;  // the compositor and what drives it
    Terminal terminal;        // the one terminal of most tests

    void SetUp() override {
        WaylandTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const std::string root = Debian13Root();
        std::string why;
        if (!Debian13RootComplete(root, &why)) GTEST_SKIP() << why;
        // The private /tmp holds the temporary directory unless TMPDIR puts it elsewhere.
        std::vector<std::string> trees = {"/tmp", BUILD_TREE_PATH};
        if (!tempDir.starts_with("/tmp/")) trees.push_back(tempDir);
        ASSERT_TRUE(BindIntoDebian13Root(root, trees, &why)) << why;
        session.user.root = root;
        terminal.path = session.user.home + "/typed";
        ASSERT_TRUE(StartDriven(driver, &session, tempDir, kWidth, kHeight, &driven, &why))
            << GetParam().name << " " << why;
    }

    void TearDown() override {
        EXPECT_TRUE(EndDriverInput(&driven));
        WaylandTest::TearDown();
        EndOuterServer(&driven);
    }

    // Through the compositor's driver: types text ('\n' is Return) into whatever has the
    // keyboard, taps Up, puts the pointer at a place and clicks the left button there.
    bool Type(std::string_view text) { return driver.type(&driven, text); }
    bool TypeUp() { return driver.tapUp(&driven); }
    bool MoveTo(int x, int y) { return driver.movePointer(&driven, x, y); }
    bool Click() { return driver.click(&driven); }

    // Clicks a place: as the pointer arrives there, or after it rested there for a second. With
    // `window`, an X window there, the click waits until the X server has the pointer on it (a
    // button that comes sooner may reach no one), moving it there again meanwhile: the first
    // moves of a new session of mutter's input API did not always reach Xwayland.
    void ClickAt(int x, int y, bool rest, uint32_t window = 0) {
        ASSERT_TRUE(MoveTo(x, y));
        if (window != 0) {
            auto arrived = [&] {
                const uint32_t under = PointerWindow(&driven.xwayland);
                return under == window || under == TopLevelOf(&driven.xwayland, window);
            };
            ASSERT_TRUE(
                WaitUntil([&] { return arrived() || (MoveTo(x, y) && arrived()); }, kShownTimeout))
                << "the pointer did not reach the window";
        }
        if (rest) std::this_thread::sleep_for(kRest);
        ASSERT_TRUE(Click());
    }

    // Waits until the meter has the keyboard, or no longer has it. A click gives it the
    // keyboard only once busybar has asked for it and the compositor has followed: keys typed
    // sooner still go where they went before. Through Xwayland, the X focus and the
    // compositor's active window say where the keys go; on kwin, the last keyboard event in
    // busybar's protocol log (the other compositors give it a keyboard only when the test's
    // typing makes one, so there it has none to wait on).
    void WaitForKeys(Child* busybar, uint32_t meter, bool onMeter) {
        if (meter != 0) {
            auto focused = [&] {
                const uint32_t focus = QueryInputFocus(&driven.xwayland);
                const uint32_t active = ActiveWindow(&driven.xwayland);
                const uint32_t top = TopLevelOf(&driven.xwayland, meter);
                return (focus == meter || focus == top) && (active == meter || active == top);
            };
            ASSERT_TRUE(WaitUntil([&] { return focused() == onMeter; }, kShownTimeout))
                << (onMeter ? "busybar did not get the keyboard" : "busybar kept the keyboard")
                << "; the X focus is on " << QueryInputFocus(&driven.xwayland)
                << ", the active window is " << ActiveWindow(&driven.xwayland) << ", the meter is "
                << meter;
        } else if (driver.keyboardInProtocolLog) {
            ASSERT_TRUE(
                WaitUntil([&] { return KeyboardEntered(busybar) == onMeter; }, kShownTimeout))
                << (onMeter ? "busybar did not get the keyboard" : "busybar kept the keyboard")
                << "; its protocol log:\n"
                << LinesSoFar(*busybar, Stream::kErr);
        }
    }

    // Waits until the terminal has received `text` after what it held at start.
    bool WaitForTyped(const std::string& text, const Terminal& into) {
        const Clock::time_point deadline = Clock::now() + kShownTimeout;
        while (Clock::now() < deadline) {
            if (ReadText(into.path) == into.atStart + text) return true;
            std::this_thread::sleep_for(kPollInterval);
        }
        return false;
    }
    bool WaitForTyped(const std::string& text) { return WaitForTyped(text, terminal); }

    // Starts foot, maximised, with the app id given, writing what is typed into it to the
    // terminal's file, and waits until it has the keyboard: a line typed into it arrives (the
    // keys typed before it was shown are lost, so some of its first characters may be missing).
    void StartTerminal(Terminal* into, const std::string& appId) {
        Child* foot = SpawnClient({"foot", "--maximized", "--app-id=" + appId, "sh", "-c",
                                   "exec cat > \"$0\"", into->path});
        ASSERT_NE(foot, nullptr);
        // Until the terminal is shown and has the keyboard, lines typed go nowhere.
        const Clock::time_point deadline = Clock::now() + kShownTimeout;
        while (ReadText(into->path).empty()) {
            ASSERT_LT(Clock::now(), deadline)
                << "nothing typed reached foot; it " << DescribeEnd(WaitChild(foot, Millis(0)))
                << ", stderr:\n"
                << LinesSoFar(*foot, Stream::kErr) << "\ncompositor:\n"
                << CompositorLog();
            ASSERT_TRUE(Type("ready\n"));
            for (int i = 0; i < 20 && ReadText(into->path).empty(); ++i) {
                std::this_thread::sleep_for(kPollInterval);
            }
        }
        into->atStart = ReadText(into->path);
    }
    void StartTerminal() { StartTerminal(&terminal, "foot"); }

    // Starts busybar and waits for its placement line; null (failure recorded) otherwise.
    Child* StartBusybar(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {BusybarPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        // The protocol log shows kwin, where nothing reads pixels, what busybar draws.
        Child* child = SpawnClient(argv, {"WAYLAND_DEBUG=1"});
        if (child == nullptr) return nullptr;
        if (!WaitForLine(child, Stream::kErr, "Window to be created at: ", kBusybarTimeout)) {
            ADD_FAILURE() << "no placement line; busybar "
                          << DescribeEnd(WaitChild(child, Millis(0))) << ", stderr:\n"
                          << LinesSoFar(*child, Stream::kErr);
            return nullptr;
        }
        return child;
    }

    void ExpectRunning(Child* busybar) {
        std::this_thread::sleep_for(kSettle);
        const ChildEnd end = WaitChild(busybar, Millis(0));
        EXPECT_EQ(end.kind, ChildEnd::kRunning) << "busybar " << DescribeEnd(end);
    }

    void ExpectQuitsOnQ(Child* busybar) {
        ASSERT_TRUE(Type("q"));
        const ChildEnd end = WaitChild(busybar, kBusybarTimeout);
        EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
        EXPECT_EQ(end.code, kBusybarExitStatus);
    }

    // Whether the test reads what the output shows (screenshots through the screencopy
    // protocol, or the Xvfb that shows weston's output). Elsewhere it asks where the compositor
    // put busybar's windows.
    bool Screenshots() const { return driver.screenshot != nullptr; }

    // Whether the test reads busybar's pixels: what the output shows, or its window's contents.
    // Elsewhere busybar's protocol log says what it drew.
    bool ReadsPixels() const { return Screenshots() || driver.windowImage != nullptr; }

    // Whether busybar is an X window of the compositor's Xwayland that the test reads.
    bool ReadsXwayland() const { return driven.xwayland.conn != nullptr; }

    // What the output shows in the rectangle.
    bool GrabOutput(const OutputRect& rect, Image* image) {
        return driver.screenshot(&driven, rect, image);
    }

    // What busybar shows in the rectangle: the output there, or the contents of its window that
    // lies exactly there.
    bool Grab(const OutputRect& rect, Image* image) {
        if (Screenshots()) return GrabOutput(rect, image);
        return driver.windowImage != nullptr && driver.windowImage(&driven, rect, image);
    }

    // Grabs the rectangle until `ready` holds for the image.
    bool WaitForImage(const OutputRect& rect, const std::function<bool(const Image&)>& ready,
                      Image* image) {
        const Clock::time_point deadline = Clock::now() + kShownTimeout;
        while (Clock::now() < deadline) {
            if (Grab(rect, image) && ready(*image)) return true;
            std::this_thread::sleep_for(kPollInterval);
        }
        return false;
    }

    // Where busybar's windows are, as the compositor has them.
    std::vector<OutputRect> ListedFrames() {
        std::vector<OutputRect> frames;
        if (driver.busybarWindows == nullptr || !driver.busybarWindows(&driven, &frames)) {
            frames.clear();
        }
        return frames;
    }

    // Waits until busybar has a window at each of the frames. *listed says where its windows
    // were last.
    bool WaitForListedFrames(const std::vector<OutputRect>& frames, std::string* listed) {
        const Clock::time_point deadline = Clock::now() + kShownTimeout;
        while (Clock::now() < deadline) {
            const std::vector<OutputRect> shown = ListedFrames();
            listed->clear();
            for (const OutputRect& f : shown) {
                *listed += std::to_string(f.x) + "," + std::to_string(f.y) + " " +
                           std::to_string(f.width) + "x" + std::to_string(f.height) + "\n";
            }
            auto there = [&](const OutputRect& f) {
                return std::any_of(shown.begin(), shown.end(), [&](const OutputRect& s) {
                    return s.x == f.x && s.y == f.y && s.width == f.width && s.height == f.height;
                });
            };
            if (std::all_of(frames.begin(), frames.end(), there)) return true;
            std::this_thread::sleep_for(kPollInterval);
        }
        return false;
    }

    // Waits until the meter's empty frame is shown at `frame`: its pixels where the compositor
    // lets them be read, else the compositor's own list of windows.
    void WaitForEmptyFrame(const OutputRect& frame) {
        if (!ReadsPixels()) {
            std::string listed;
            ASSERT_TRUE(WaitForListedFrames({frame}, &listed)) << GetParam().name << "'s windows:\n"
                                                               << listed;
            return;
        }
        Image image;
        ASSERT_TRUE(WaitForImage(
            frame, [](const Image& i) { return EmptyFrame(i); }, &image))
            << "no empty frame at " << frame.x << "," << frame.y;
    }

    // Waits until the keyed meter shows `value`: its pixels where they can be read, else the
    // last part busybar repainted (its protocol log), whose top is the new top of the bar.
    void WaitForValue(Child* busybar, int value) {
        if (!ReadsPixels()) {
            const int top = kKeyedFrame.height - 1 - BarLength(kKeyedFrame.height - 2, value, 9);
            int y = -1;
            const Clock::time_point deadline = Clock::now() + kShownTimeout;
            while (Clock::now() < deadline && std::abs(y - top) > 1) {
                y = LastDamageTop(busybar);
                std::this_thread::sleep_for(kPollInterval);
            }
            EXPECT_LE(std::abs(y - top), 1)
                << "busybar last repainted from row " << y << ", not from row " << top;
            return;
        }
        // labwc draws its pointer into screenshots, and the pointer stays where the meter was
        // clicked, near its top: only the part of the bar below it is read.
        const int length = BarLength(kKeyedFrame.height - 2, value, 9);
        BarReading bar;
        auto shows = [&](const Image& i) {
            const Image client = Client(i);
            bar = ReadBar(CropImage(client, 0, kClickRow, client.width, client.height - kClickRow),
                          false);
            return bar.clean && bar.length == length &&
                   bar.colour == BandColour(value, kQuickShape);
        };
        Image image;
        EXPECT_TRUE(WaitForImage(kKeyedFrame, shows, &image))
            << "the bar is " << bar.length << " rows of " << std::hex << bar.colour << std::dec
            << (bar.clean ? "" : " (not clean)") << ", not " << length << " rows of " << std::hex
            << BandColour(value, kQuickShape);
    }

    // The body of the click tests: see them below.
    void ClickGivesTheKeysAndClickBackTakesThem(bool rest) {
        ASSERT_NO_FATAL_FAILURE(StartTerminal());
        Child* busybar = StartBusybar(kKeyedMeter);
        ASSERT_NE(busybar, nullptr);
        ASSERT_NO_FATAL_FAILURE(WaitForEmptyFrame(kKeyedFrame));
        const int meterX = kKeyedFrame.x + kKeyedFrame.width / 2;
        const int meterY = kKeyedFrame.y + kClickRow / 8;
        // Through Xwayland, the meter's X window, which the pointer must reach before a click.
        uint32_t meter = 0;
        if (ReadsXwayland()) {
            meter = WaitForMappedWindow(&driven.xwayland, "busybar", "busybar", kShownTimeout);
            ASSERT_NE(meter, 0u);
        }

        ASSERT_NO_FATAL_FAILURE(ClickAt(meterX, meterY, rest, meter));
        ASSERT_NO_FATAL_FAILURE(WaitForKeys(busybar, meter, true));
        ASSERT_TRUE(TypeUp());
        WaitForValue(busybar, 2);

        ASSERT_NO_FATAL_FAILURE(ClickAt(kTerminalX, kTerminalY, false));
        ASSERT_NO_FATAL_FAILURE(WaitForKeys(busybar, meter, false));
        ASSERT_TRUE(Type("back q\n"));
        EXPECT_TRUE(WaitForTyped("back q\n")) << "foot received:\n" << ReadText(terminal.path);
        ExpectRunning(busybar);

        ASSERT_NO_FATAL_FAILURE(ClickAt(meterX, meterY, rest, meter));
        ASSERT_NO_FATAL_FAILURE(WaitForKeys(busybar, meter, true));
        ASSERT_TRUE(TypeUp());
        WaitForValue(busybar, 4);
        ExpectQuitsOnQ(busybar);
    }

private:
    // The client part of a frame image: inside its one-pixel border.
    static Image Client(const Image& frame) {
        return CropImage(frame, 1, 1, frame.width - 2, frame.height - 2);
    }

    // A frame of one pixel of black around a white inside: the meter at 0.
    static bool EmptyFrame(const Image& image) {
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const bool border =
                    x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1;
                if (PixelAt(image, x, y) != (border ? kRgbBlack : kRgbWhite)) return false;
            }
        }
        return true;
    }

    // Whether the last keyboard event in busybar's protocol log (WAYLAND_DEBUG) is an enter:
    // "wl_keyboard@N.enter(...)" rather than "wl_keyboard@N.leave(...)" (a newer libwayland
    // writes "wl_keyboard#N").
    static bool KeyboardEntered(Child* busybar) {
        std::string line;
        while (ReadLine(busybar, Stream::kErr, &line, Millis(20))) {
        }
        const std::string log = LinesSoFar(*busybar, Stream::kErr);
        constexpr std::string_view kKeyboard = "wl_keyboard";
        size_t enter = std::string::npos;
        size_t leave = std::string::npos;
        for (size_t at = log.find(kKeyboard); at != std::string::npos;
             at = log.find(kKeyboard, at + 1)) {
            const size_t id = at + kKeyboard.size();
            if (id >= log.size() || (log[id] != '@' && log[id] != '#')) continue;
            const size_t dot = log.find_first_not_of("0123456789", id + 1);
            if (dot == std::string::npos) break;
            if (log.compare(dot, 7, ".enter(") == 0) enter = at;
            if (log.compare(dot, 7, ".leave(") == 0) leave = at;
        }
        return enter != std::string::npos && (leave == std::string::npos || leave < enter);
    }

    // The top row of the last part of its surface that busybar repainted, as its protocol log
    // (WAYLAND_DEBUG) says: "wl_surface@N.damage_buffer(X, Y, WIDTH, HEIGHT)". -1 when none.
    static int LastDamageTop(Child* busybar) {
        std::string line;
        while (ReadLine(busybar, Stream::kErr, &line, Millis(20))) {
        }
        const std::string log = LinesSoFar(*busybar, Stream::kErr);
        const size_t last = log.rfind(".damage_buffer(");
        int x = 0, y = -1;
        if (last == std::string::npos ||
            std::sscanf(log.c_str() + last, ".damage_buffer(%d, %d", &x, &y) != 2) {
            return -1;
        }
        return y;
    }
};

// The click tests, for the compositors where a click gives the meter the keys.
class Debian13ClickTest : public Debian13Test {};

INSTANTIATE_TEST_SUITE_P(
    Compositors, Debian13Test,
    ::testing::ValuesIn(CompositorsWhere([](const CompositorCase&) { return true; })), CaseName);
INSTANTIATE_TEST_SUITE_P(Compositors, Debian13ClickTest,
                         ::testing::ValuesIn(CompositorsWhere([](const CompositorCase& c) {
                             return c.clickGivesNoKeys == nullptr;
                         })),
                         CaseName);

// No focus at start: text typed right after busybar shows its frame reaches the terminal whole,
// the q in it included, and busybar goes on running.
TEST_P(Debian13Test, KeysStayWithTheTerminalAtStart) {
    ASSERT_NO_FATAL_FAILURE(StartTerminal());
    Child* busybar = StartBusybar(kKeyedMeter);
    ASSERT_NE(busybar, nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitForEmptyFrame(kKeyedFrame));
    ASSERT_TRUE(Type("hello q world\n"));
    EXPECT_TRUE(WaitForTyped("hello q world\n")) << "foot received:\n" << ReadText(terminal.path);
    ExpectRunning(busybar);
}

// A click on the meter gives it the keys: Up raises the bar. One click back on the terminal gives
// them back: text typed then reaches it whole, its q included. Clicked again, the meter takes Up
// and ends on q with status 90.
TEST_P(Debian13ClickTest, ClickAsThePointerArrivesGivesTheKeysAndClickBackTakesThem) {
    ClickGivesTheKeysAndClickBackTakesThem(false);
}

// The same, each click on the meter made a second after the pointer arrived on it.
TEST_P(Debian13ClickTest, ClickAfterThePointerRestedGivesTheKeysAndClickBackTakesThem) {
    ClickGivesTheKeysAndClickBackTakesThem(true);
}

// Copies asked for three corners are each exactly there (the top one below the compositor's top
// bar): the frame's pixels, and the ring around it as it was before (kwin, mutter: where they
// have busybar's windows).
TEST_P(Debian13Test, FramesAreAtTheCornersAsked) {
    struct Corner {
        std::vector<std::string> args;
        OutputRect frame;
    };
    const std::vector<Corner> corners = {
        {{}, {kWidth - 10, kHeight - 234, 10, 234}},
        {{"100x50+10+20"}, {10, kHeight - 20 - 50, 100, 50}},
        {{"100x50-10-20"}, {kWidth - 10 - 100, GetParam().topBar + 20, 100, 50}}};
    Image before;
    const bool screenshots = Screenshots();
    if (screenshots) {
        ASSERT_TRUE(GrabOutput(OutputRect{0, 0, kWidth, kHeight}, &before));
    }
    for (const Corner& corner : corners) ASSERT_NE(StartBusybar(corner.args), nullptr);
    if (!screenshots) {
        std::vector<OutputRect> frames;
        for (const Corner& corner : corners) frames.push_back(corner.frame);
        std::string listed;
        EXPECT_TRUE(WaitForListedFrames(frames, &listed)) << "busybar's windows:\n" << listed;
        return;
    }
    for (const Corner& corner : corners) {
        const OutputRect& f = corner.frame;
        // The ring around the frame, clipped to the output.
        const int x0 = std::max(f.x - 1, 0);
        const int y0 = std::max(f.y - 1, 0);
        const int x1 = std::min(f.x + f.width + 1, kWidth);
        const int y1 = std::min(f.y + f.height + 1, kHeight);
        auto placed = [&](const Image& image) {
            for (int y = 0; y < image.height; ++y) {
                for (int x = 0; x < image.width; ++x) {
                    const int fx = x0 + x - f.x;  // frame coordinates
                    const int fy = y0 + y - f.y;
                    const bool inside = fx >= 0 && fy >= 0 && fx < f.width && fy < f.height;
                    const bool border =
                        fx == 0 || fy == 0 || fx == f.width - 1 || fy == f.height - 1;
                    const uint32_t want = !inside  ? PixelAt(before, x0 + x, y0 + y)
                                          : border ? kRgbBlack
                                                   : kRgbWhite;
                    if (PixelAt(image, x, y) != want) return false;
                }
            }
            return true;
        };
        Image image;
        EXPECT_TRUE(WaitForImage(OutputRect{x0, y0, x1 - x0, y1 - y0}, placed, &image))
            << "the frame is not at " << f.x << "," << f.y << " " << f.width << "x" << f.height;
    }
}

// The keyboard on the meter after a click, where wtype can hold a key and the compositor moves
// the focus by itself (sway, labwc).
class Debian13KeyboardTest : public Debian13Test {
protected:
    // Starts busybar and clicks its meter after the pointer rested there; it has the keys: Up
    // raises the bar. The pointer stays on the meter.
    Child* StartClickedMeter() {
        Child* busybar = StartBusybar(kKeyedMeter);
        if (busybar == nullptr) return nullptr;
        WaitForEmptyFrame(kKeyedFrame);
        ClickAt(kKeyedFrame.x + kKeyedFrame.width / 2, kKeyedFrame.y + kClickRow / 8, true);
        EXPECT_TRUE(TypeUp());
        WaitForValue(busybar, 2);
        return HasFailure() ? nullptr : busybar;
    }
};

INSTANTIATE_TEST_SUITE_P(Compositors, Debian13KeyboardTest,
                         ::testing::ValuesIn(CompositorsWhere([](const CompositorCase& c) {
                             return c.driver->virtualKeyboard;
                         })),
                         CaseName);

// The focus tests, for the compositors where a window the compositor focuses takes the keys:
// the compositor moves the keyboard away from the meter after a click on it, with the pointer
// resting on the meter all along. One wtype types all the keys of a test, so that the seat has
// one keyboard all along, as a user's: with a wtype for each step the keyboard goes between
// them, and its going (which sway tells the meter as a leave) is no choice of a window.
class Debian13FocusTest : public Debian13KeyboardTest {
protected:
    // Starts busybar, clicks its meter after the pointer rested there and starts the one wtype:
    // Up at once, which raises the bar (the meter has the keys), then `text` and Return after
    // kTypingPause, long enough for the test to move the focus meanwhile.
    Child* StartClickedMeterTyping(const std::string& text) {
        Child* busybar = StartBusybar(kKeyedMeter);
        if (busybar == nullptr) return nullptr;
        WaitForEmptyFrame(kKeyedFrame);
        ClickAt(kKeyedFrame.x + kKeyedFrame.width / 2, kKeyedFrame.y + kClickRow / 8, true);
        const std::string pause = std::to_string(kTypingPause.count());
        EXPECT_NE(
            SpawnClient({"wtype", "-s", "100", "-k", "Up", "-s", pause, text, "-k", "Return"}),
            nullptr);
        WaitForValue(busybar, 2);
        return HasFailure() ? nullptr : busybar;
    }
};

INSTANTIATE_TEST_SUITE_P(Compositors, Debian13FocusTest,
                         ::testing::ValuesIn(CompositorsWhere([](const CompositorCase& c) {
                             return c.driver->virtualKeyboard && c.focusStaysOnMeter == nullptr;
                         })),
                         CaseName);

// A window opened while the meter has the keys takes them: text typed reaches it whole, its q
// included, and busybar goes on running.
TEST_P(Debian13FocusTest, WindowOpenedAfterAClickTakesTheKeys) {
    ASSERT_NO_FATAL_FAILURE(StartTerminal());
    Child* busybar = StartClickedMeterTyping("hello q");
    ASSERT_NE(busybar, nullptr);
    Terminal opened{session.user.home + "/opened", ""};
    ASSERT_NE(SpawnClient({"foot", "--maximized", "--app-id=busybar-opened", "sh", "-c",
                           "exec cat > \"$0\"", opened.path}),
              nullptr);
    ASSERT_TRUE(WaitForSwayWindow(&session, "busybar-opened", kShownTimeout));
    EXPECT_TRUE(WaitForTyped("hello q\n", opened)) << "foot received:\n" << ReadText(opened.path);
    ExpectRunning(busybar);
}

// A window the compositor focuses while the meter has the keys takes them the same way (sway:
// the focus command of a key binding).
TEST_P(Debian13FocusTest, WindowFocusedByTheCompositorTakesTheKeys) {
    Terminal first{session.user.home + "/first", ""};
    ASSERT_NO_FATAL_FAILURE(StartTerminal(&first, "busybar-first"));
    ASSERT_NO_FATAL_FAILURE(StartTerminal());
    Child* busybar = StartClickedMeterTyping("there q");
    ASSERT_NE(busybar, nullptr);
    ASSERT_TRUE(SwayMsg(session, {"[app_id=\"busybar-first\"]", "focus"}));
    EXPECT_TRUE(WaitForTyped("there q\n", first)) << "foot received:\n" << ReadText(first.path);
    ExpectRunning(busybar);
}

// busybar started while the compositor has no output: sway, whose only output is switched off.
class Debian13NoOutputTest : public Debian13Test {
protected:
    // Switches the output off, starts busybar with its protocol log and waits until it has bound
    // the layer shell: it has found the compositor, and nothing is there to show a meter on.
    Child* StartWithoutOutput() {
        EXPECT_TRUE(SwayMsg(session, {"output", "HEADLESS-1", "disable"}));
        Child* busybar = SpawnClient({BusybarPath()}, {"WAYLAND_DEBUG=1"});
        if (busybar == nullptr) return nullptr;
        std::string line;
        while (line.find(".bind(") == std::string::npos ||
               line.find("\"zwlr_layer_shell_v1\"") == std::string::npos) {
            if (!ReadLine(busybar, Stream::kErr, &line, kBusybarTimeout)) {
                ADD_FAILURE() << "busybar bound no layer shell; it "
                              << DescribeEnd(WaitChild(busybar, Millis(0))) << ", stderr:\n"
                              << LinesSoFar(*busybar, Stream::kErr);
                return nullptr;
            }
        }
        return busybar;
    }
};

INSTANTIATE_TEST_SUITE_P(Compositors, Debian13NoOutputTest,
                         ::testing::ValuesIn(CompositorsWhere([](const CompositorCase& c) {
                             return c.driver == &kSwayDriver;
                         })),
                         CaseName);

// It waits without a line; when the output comes it writes both placement lines for it and shows
// its frame at the corner.
TEST_P(Debian13NoOutputTest, WaitsForTheFirstOutput) {
    Child* busybar = StartWithoutOutput();
    ASSERT_NE(busybar, nullptr);
    ExpectRunning(busybar);
    const std::string waiting = LinesSoFar(*busybar, Stream::kErr);
    EXPECT_EQ(waiting.find("Window size is"), std::string::npos) << waiting;
    EXPECT_EQ(waiting.find("No window system"), std::string::npos) << waiting;

    // A new output rather than the old one again: grim took no picture of a headless output
    // switched on again here.
    ASSERT_TRUE(SwayMsg(session, {"output", "HEADLESS-2", "resolution",
                                  std::to_string(kWidth) + "x" + std::to_string(kHeight)}));
    ASSERT_TRUE(SwayMsg(session, {"create_output"}));
    std::string size, place;
    ASSERT_TRUE(WaitForLine(busybar, Stream::kErr, "Window size is", kBusybarTimeout, &size))
        << LinesSoFar(*busybar, Stream::kErr);
    EXPECT_EQ(size, SizeLine(kWidth, kHeight));
    ASSERT_TRUE(
        WaitForLine(busybar, Stream::kErr, "Window to be created at: ", kBusybarTimeout, &place));
    EXPECT_EQ(place,
              "Window to be created at: " + std::to_string(kWidth - 10) + ", 0, of size 10 x 234");
    WaitForEmptyFrame(OutputRect{kWidth - 10, kHeight - 234, 10, 234});
}

// The compositor going away while it waits ends it with its usual status.
TEST_P(Debian13NoOutputTest, EndsWhenTheCompositorGoesWhileWaiting) {
    Child* busybar = StartWithoutOutput();
    ASSERT_NE(busybar, nullptr);
    StopCompositor(&session);
    const ChildEnd end = WaitChild(busybar, kBusybarTimeout);
    EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
    EXPECT_EQ(end.code, kBusybarExitStatus);
}

// An arrow key held on the meter repeats as the compositor says (after 600 ms, 25 a second): the
// bar goes on rising; a tap steps it once.
TEST_P(Debian13KeyboardTest, HeldArrowRepeatsAndTapStepsOnce) {
    Child* busybar = StartClickedMeter();
    ASSERT_NE(busybar, nullptr);
    // The tap that StartClickedMeter made stays one step once its repeat would have come.
    std::this_thread::sleep_for(kRepeatSettle);
    WaitForValue(busybar, 2);

    Child* hold = SpawnClient({"wtype", "-s", "100", "-P", "Up", "-s", "60000", "-p", "Up"});
    ASSERT_NE(hold, nullptr);
    // The press brings the bar to 4, each repeat two more: 6 or beyond is a repeat (the bar is
    // read below the rows where the meter was clicked).
    const int repeated = BarLength(kKeyedFrame.height - 2, 6, 9);
    int length = 0;
    auto rose = [&](const Image& i) {
        const Image client = CropImage(i, 1, 1 + kClickRow, i.width - 2, i.height - 2 - kClickRow);
        const BarReading bar = ReadBar(client, false);
        length = bar.length;
        return bar.clean && bar.length >= repeated;
    };
    Image image;
    EXPECT_TRUE(WaitForImage(kKeyedFrame, rose, &image))
        << "the held key left the bar at " << length << " rows, not " << repeated << " or more";
}

// busybar at fractional scales of sway's output, whose logical size stays whole (1680x1050 at
// 1.25, 1.5 and 1.75).
class Debian13ScaleTest : public Debian13Test {
protected:
    // The output at the scale, and its logical size then.
    void ScaleOutput(const char* scale, int scale120, int* width, int* height) {
        ASSERT_TRUE(
            SwayMsg(session, {"output", "HEADLESS-1", "resolution", "1680x1050", "scale", scale}));
        *width = 1680 * 120 / scale120;
        *height = 1050 * 120 / scale120;
    }

    // Waits until the meter at the output's bottom right corner is shown at its logical size
    // times the scale, every pixel one of `colours`, its outer ring black, and each colour of
    // `colours` somewhere. The last image goes to *image.
    void WaitForSharpMeter(const OutputRect& frame, int scale120,
                           const std::vector<uint32_t>& colours, Image* image) {
        const int width = (frame.width * scale120 + 60) / 120;
        const int height = (frame.height * scale120 + 60) / 120;
        std::string why = "no screenshot";
        auto sharp = [&](const Image& i) {
            if (i.width != width || i.height != height) {
                why = "the meter is " + std::to_string(i.width) + "x" + std::to_string(i.height);
                return false;
            }
            std::vector<bool> seen(colours.size(), false);
            for (int y = 0; y < i.height; ++y) {
                for (int x = 0; x < i.width; ++x) {
                    const uint32_t pixel = PixelAt(i, x, y);
                    const auto at = std::find(colours.begin(), colours.end(), pixel);
                    const bool edge = x == 0 || y == 0 || x == i.width - 1 || y == i.height - 1;
                    if (at == colours.end() || (edge && pixel != kRgbBlack)) {
                        char text[64];
                        std::snprintf(text, sizeof text, "pixel %d,%d is %06X", x, y, pixel);
                        why = text;
                        return false;
                    }
                    seen[static_cast<size_t>(at - colours.begin())] = true;
                }
            }
            why = "a colour of the meter is missing";
            return std::all_of(seen.begin(), seen.end(), [](bool s) { return s; });
        };
        EXPECT_TRUE(WaitForImage(frame, sharp, image)) << why;
    }
};

INSTANTIATE_TEST_SUITE_P(Compositors, Debian13ScaleTest,
                         ::testing::ValuesIn(CompositorsWhere([](const CompositorCase& c) {
                             return c.driver == &kSwayDriver;
                         })),
                         CaseName);

// At each scale a meter whose size makes whole pixels there is drawn at the output's scale: its
// black border, white background and, after a step up, green bar fill every pixel of it, with
// no blended colour. The last one then follows a change of scale while it runs.
TEST_P(Debian13ScaleTest, MeterIsSharpAtFractionalScales) {
    struct ScaleRow {
        const char* scale;
        int scale120;
        int width, height;  // the meter's logical size
    };
    const ScaleRow rows[] = {{"1.25", 150, 12, 232}, {"1.5", 180, 10, 234}, {"1.75", 210, 12, 236}};
    const uint32_t green = BandColour(2, kQuickShape);
    Child* busybar = nullptr;
    OutputRect frame{};
    for (const ScaleRow& row : rows) {
        SCOPED_TRACE(std::string("scale ") + row.scale);
        if (busybar != nullptr) ExpectQuitsOnQ(busybar);
        int outputWidth = 0, outputHeight = 0;
        ASSERT_NO_FATAL_FAILURE(ScaleOutput(row.scale, row.scale120, &outputWidth, &outputHeight));
        // At the bottom right corner: 0 from the right, 0 from the bottom.
        const std::string size =
            std::to_string(row.width) + "x" + std::to_string(row.height) + "-0+0";
        busybar = StartBusybar(
            {"-c", "1000", "-m", "9", "-n", "3", "-w", "6", "-u", "2", "-d", "3", size});
        ASSERT_NE(busybar, nullptr);
        frame =
            OutputRect{outputWidth - row.width, outputHeight - row.height, row.width, row.height};
        Image image;
        WaitForSharpMeter(frame, row.scale120, {kRgbBlack, kRgbWhite}, &image);
        // A step up repaints only its strip, in the buffer's pixels.
        ClickAt(frame.x + row.width / 2, frame.y + 2, false);
        ASSERT_TRUE(TypeUp());
        WaitForSharpMeter(frame, row.scale120, {kRgbBlack, kRgbWhite, green}, &image);
    }
    // 12x236 at 1.75 goes to 1.25: the meter follows the new scale and its new corner.
    int outputWidth = 0, outputHeight = 0;
    ASSERT_NO_FATAL_FAILURE(ScaleOutput("1.25", 150, &outputWidth, &outputHeight));
    frame = OutputRect{outputWidth - frame.width, outputHeight - frame.height, frame.width,
                       frame.height};
    Image image;
    WaitForSharpMeter(frame, 150, {kRgbBlack, kRgbWhite, green}, &image);
}
