// busybar on a headless sway: a layer surface at the place the geometry gives, read back
// pixel by pixel with grim; steps by arrow keys after a click; crisp at output scale 2; and
// its end when q is typed, by a signal and when the compositor goes away.
#include <gtest/gtest.h>
#include <signal.h>  // for SIGKILL, SIGTERM

#include <algorithm>
#include <chrono>
#include <cstdio>  // for std::sscanf
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>  // for std::this_thread::sleep_for
#include <vector>

#include "busybar_session.h"
#include "text_file.h"
#include "wayland_fixture.h"

using Clock = std::chrono::steady_clock;

constexpr Millis kShownTimeout{20'000};
constexpr Millis kPollInterval{50};
constexpr uint32_t kRgbSwayBackground = 0x3F3F3F;  // sway's output with no wallpaper

// Where a frame lies on the output, top left origin, in the output's logical pixels.
struct FrameRect {
    int x, y, width, height;
};

class BusybarSwayTest : public SwayTest {
protected:
    Child* Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        std::vector<std::string> argv = {BusybarPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        Child* child = SpawnClient(argv, env);
        if (child == nullptr) return nullptr;
        std::string line;
        if (!WaitForLine(child, Stream::kErr, "Window to be created at: ", kBusybarTimeout,
                         &line)) {
            ADD_FAILURE() << "no placement line; busybar "
                          << DescribeEnd(WaitChild(child, Millis(0))) << ", stderr:\n"
                          << LinesSoFar(*child, Stream::kErr);
            return nullptr;
        }
        return child;
    }

    // Takes screenshots of the rectangle (logical pixels) until `ready` holds for one.
    bool WaitForImage(const FrameRect& rect, const std::function<bool(const Image&)>& ready,
                      Image* image) {
        const Clock::time_point deadline = Clock::now() + kShownTimeout;
        while (Clock::now() < deadline) {
            if (Screenshot(sway, OutputRect{rect.x, rect.y, rect.width, rect.height}, image) &&
                ready(*image)) {
                return true;
            }
            std::this_thread::sleep_for(kPollInterval);
        }
        return false;
    }

    // The client part of a frame image `scale` output pixels to the logical one.
    static Image Client(const Image& frame, int scale) {
        return CropImage(frame, scale, scale, frame.width - 2 * scale, frame.height - 2 * scale);
    }

    // Clicks the middle of the frame, so that the compositor gives it the keyboard.
    void Focus(const FrameRect& frame) {
        ASSERT_TRUE(MovePointer(sway, frame.x + frame.width / 2, frame.y + frame.height / 2));
        ASSERT_TRUE(ClickPointer(sway, 1));
    }
};

// True when the image is a frame of 1 pixel (`scale` output pixels) of black around a white
// inside: the meter at 0.
// Everything the child has written on standard error so far, lines already read included:
// lines are read until none comes for a moment.
static std::string ErrorOutput(Child* child) {
    std::string line;
    while (ReadLine(child, Stream::kErr, &line, Millis(50))) {
    }
    return LinesSoFar(*child, Stream::kErr);
}

static bool EmptyFrame(const Image& image, int scale) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const bool border =
                x < scale || y < scale || x >= image.width - scale || y >= image.height - scale;
            if (PixelAt(image, x, y) != (border ? kRgbBlack : kRgbWhite)) return false;
        }
    }
    return true;
}

struct PlacementCase {
    const char* name;
    std::vector<std::string> args;
    FrameRect frame;  // as expected on the 1024x768 output
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class BusybarSwayPlacementTest : public BusybarSwayTest,
                                 public ::testing::WithParamInterface<PlacementCase> {};

// The frame is exactly where the geometry puts it: the whole of it (or its part on the
// output) shows the border and the empty meter, and the ring of pixels around it shows sway's
// background.
TEST_P(BusybarSwayPlacementTest, FrameIsWhereTheGeometryPutsIt) {
    const PlacementCase& c = GetParam();
    ASSERT_NE(Start(c.args), nullptr);
    const FrameRect& f = c.frame;
    // The ring around the frame, clipped to the output.
    const int x0 = std::max(f.x - 1, 0);
    const int y0 = std::max(f.y - 1, 0);
    const int x1 = std::min(f.x + f.width + 1, swayOptions.width);
    const int y1 = std::min(f.y + f.height + 1, swayOptions.height);
    const FrameRect ring{x0, y0, x1 - x0, y1 - y0};
    auto placed = [&](const Image& image) {
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const int ox = ring.x + x - f.x;  // frame coordinates
                const int oy = ring.y + y - f.y;
                const bool inside = ox >= 0 && oy >= 0 && ox < f.width && oy < f.height;
                const bool border = ox == 0 || oy == 0 || ox == f.width - 1 || oy == f.height - 1;
                const uint32_t want =
                    !inside ? kRgbSwayBackground : (border ? kRgbBlack : kRgbWhite);
                if (PixelAt(image, x, y) != want) return false;
            }
        }
        return true;
    };
    Image image;
    EXPECT_TRUE(WaitForImage(ring, placed, &image))
        << "the frame is not at " << f.x << "," << f.y << " " << f.width << "x" << f.height;
}

// The README's examples, and offsets that put the frame partly off the output.
INSTANTIATE_TEST_SUITE_P(
    Geometries, BusybarSwayPlacementTest,
    ::testing::Values(PlacementCase{"Defaults", {}, {1014, 534, 10, 234}},
                      PlacementCase{"PlusPlus", {"100x50+10+20"}, {10, 698, 100, 50}},
                      PlacementCase{"MinusMinus", {"100x50-10-20"}, {914, 20, 100, 50}},
                      PlacementCase{"XStylePlusPlus", {"-x", "100x50+10+20"}, {10, 20, 100, 50}},
                      PlacementCase{
                          "XStyleMinusMinus", {"-x", "100x50-10-20"}, {914, 698, 100, 50}},
                      PlacementCase{"HorizontalTopRight", {"-h", "234x10-0-0"}, {790, 0, 234, 10}},
                      PlacementCase{"PartlyOffLeft", {"40x30+-20+100"}, {-20, 638, 40, 30}},
                      PlacementCase{"PartlyOffBottom", {"40x30+100+-15"}, {100, 753, 40, 30}},
                      PlacementCase{"PartlyOffRight", {"40x30--25-100"}, {1009, 100, 40, 30}}),
    [](const ::testing::TestParamInfo<PlacementCase>& param) { return param.param.name; });

struct StepCase {
    const char* name;
    bool horizontal;
    std::vector<std::string> keys;
    int value;  // the meter's value after the keys
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class BusybarSwayStepTest : public BusybarSwayTest,
                            public ::testing::WithParamInterface<StepCase> {};

// Arrow keys step the meter once the frame was clicked, and the bar shows each band's colour.
// The period is long, so that only the keys move the meter.
TEST_P(BusybarSwayStepTest, ArrowKeysStepTheBarAfterAClick) {
    const StepCase& c = GetParam();
    const MeterShape shape{c.horizontal, kQuickShape.maxValue, kQuickShape.notifyThreshold,
                           kQuickShape.warnThreshold};
    std::vector<std::string> args = {"-c", "1000", "-m", "9", "-n", "3",
                                     "-w", "6",    "-u", "2", "-d", "3"};
    args.push_back(c.horizontal ? "-h" : "-v");
    args.push_back(c.horizontal ? "200x20+100+100" : "20x200+100+100");
    Child* busybar = Start(args);
    ASSERT_NE(busybar, nullptr);
    const FrameRect frame =
        c.horizontal ? FrameRect{100, 648, 200, 20} : FrameRect{100, 468, 20, 200};
    Image image;
    ASSERT_TRUE(WaitForImage(
        frame, [](const Image& i) { return EmptyFrame(i, 1); }, &image));
    Focus(frame);
    ASSERT_TRUE(TypeText(sway, "", c.keys));
    auto stepped = [&](const Image& i) { return ShownValue(Client(i, 1), shape) == c.value; };
    EXPECT_TRUE(WaitForImage(frame, stepped, &image))
        << "shows " << ShownValue(Client(image, 1), shape) << ", not " << c.value;
    // sway configures the surface several times at the same size: one erase, one whole frame.
    EXPECT_EQ(CountLinesStartingWith(ErrorOutput(busybar), "Asked for background to be erased"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BusybarSwayStepTest,
    ::testing::Values(StepCase{"VerticalGreen", false, {"Up"}, 2},
                      StepCase{"VerticalYellow", false, {"Up", "Up"}, 4},
                      StepCase{"VerticalRedAtTheTop", false, {"Up", "Up", "Up", "Up", "Up"}, 9},
                      StepCase{"VerticalDown", false, {"Up", "Up", "Up", "Down"}, 3},
                      StepCase{"VerticalIgnoresRight", false, {"Up", "Right", "Right"}, 2},
                      StepCase{"HorizontalYellow", true, {"Right", "Right"}, 4},
                      StepCase{"HorizontalRed", true, {"Right", "Right", "Right", "Right"}, 8},
                      StepCase{"HorizontalLeft", true, {"Right", "Right", "Left"}, 1}),
    [](const ::testing::TestParamInfo<StepCase>& param) { return param.param.name; });

static constexpr FrameRect kDefaultFrame{1014, 534, 10, 234};

// A step shows only the strip it changed: the surface's last damage, as the protocol log
// (WAYLAND_DEBUG) shows it, covers the bar's new part and not the rest of the frame.
TEST_F(BusybarSwayTest, StepDamagesOnlyItsStrip) {
    Child* busybar = Start(
        {"-c", "1000", "-m", "9", "-n", "3", "-w", "6", "-u", "2", "-d", "3", "20x200+100+100"},
        {"WAYLAND_DEBUG=1"});
    ASSERT_NE(busybar, nullptr);
    const FrameRect frame{100, 468, 20, 200};
    Image image;
    ASSERT_TRUE(WaitForImage(
        frame, [](const Image& i) { return EmptyFrame(i, 1); }, &image));
    Focus(frame);
    ASSERT_TRUE(TypeText(sway, "", {"Up"}));
    auto stepped = [](const Image& i) { return ShownValue(Client(i, 1), kQuickShape) == 2; };
    ASSERT_TRUE(WaitForImage(frame, stepped, &image));

    const std::string log = ErrorOutput(busybar);
    const size_t last = log.rfind(".damage_buffer(");
    ASSERT_NE(last, std::string::npos) << log;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_EQ(
        std::sscanf(log.c_str() + last, ".damage_buffer(%d, %d, %d, %d)", &x, &y, &width, &height),
        4);
    // Value 2 of 9 on a client of 198 rows: the bottom rows of the bar, inside the border.
    const int bar = BarLength(198, 2, 9);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(width, 18);
    EXPECT_EQ(y + height, 199);
    EXPECT_GE(height, bar);
    EXPECT_LE(height, bar + 1);
}

TEST_F(BusybarSwayTest, QuitsWithStatus90OnQ) {
    Child* busybar = Start({});
    ASSERT_NE(busybar, nullptr);
    Image image;
    ASSERT_TRUE(WaitForImage(
        kDefaultFrame, [](const Image& i) { return EmptyFrame(i, 1); }, &image));
    Focus(kDefaultFrame);
    ASSERT_TRUE(TypeText(sway, "q"));
    const ChildEnd end = WaitChild(busybar, kBusybarTimeout);
    EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
    EXPECT_EQ(end.code, kBusybarExitStatus);
}

TEST_F(BusybarSwayTest, EndsWithStatus90WhenTheCompositorIsKilled) {
    Child* busybar = Start({});
    ASSERT_NE(busybar, nullptr);
    Image image;
    ASSERT_TRUE(WaitForImage(
        kDefaultFrame, [](const Image& i) { return EmptyFrame(i, 1); }, &image));
    ASSERT_TRUE(SignalChild(&sway.process, SIGKILL));
    const ChildEnd end = WaitChild(busybar, kBusybarTimeout);
    EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
    EXPECT_EQ(end.code, kBusybarExitStatus);
}

// Ending signals end busybar as on X11: the exit list runs, then the process ends by the signal.
TEST_F(BusybarSwayTest, EndsBySigtermAfterItsExitList) {
    Child* busybar = Start({});
    ASSERT_NE(busybar, nullptr);
    Image image;
    ASSERT_TRUE(WaitForImage(
        kDefaultFrame, [](const Image& i) { return EmptyFrame(i, 1); }, &image));
    ASSERT_TRUE(SignalChild(busybar, SIGTERM));
    const ChildEnd end = WaitChild(busybar, kBusybarTimeout);
    EXPECT_EQ(end.kind, ChildEnd::kSignaled) << DescribeEnd(end);
    EXPECT_EQ(end.code, SIGTERM);
}

// Each copy has a surface of its own; quitting one leaves the other shown.
TEST_F(BusybarSwayTest, CopiesEachHaveTheirOwnSurface) {
    Child* first = Start({});
    Child* second = Start({"100x50+10+20"});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const FrameRect secondFrame{10, 698, 100, 50};
    Image image;
    auto empty = [](const Image& i) { return EmptyFrame(i, 1); };
    ASSERT_TRUE(WaitForImage(kDefaultFrame, empty, &image));
    ASSERT_TRUE(WaitForImage(secondFrame, empty, &image));
    Focus(secondFrame);
    ASSERT_TRUE(TypeText(sway, "q"));
    const ChildEnd end = WaitChild(second, kBusybarTimeout);
    EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
    EXPECT_EQ(end.code, kBusybarExitStatus);
    EXPECT_EQ(WaitChild(first, Millis(0)).kind, ChildEnd::kRunning);
    EXPECT_TRUE(WaitForImage(kDefaultFrame, empty, &image));
}

// The meter and a terminal that writes what is typed into it to a file.
class BusybarSwayKeyboardTest : public BusybarSwayTest {
protected:
    static constexpr FrameRect kFrame{100, 468, 20, 200};
    static constexpr int kTerminalX = 500;  // a place inside the terminal, which fills the output
    static constexpr int kTerminalY = 300;

    std::string typedPath;

    void SetUp() override {
        BusybarSwayTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        typedPath = sway.user.home + "/typed";
        ASSERT_NE(StartTerminal({"sh", "-c", "exec cat > " + typedPath}), nullptr);
    }

    Child* StartMeter() {
        Child* busybar = Start({"-c", "1000", "-m", "9", "-n", "3", "-w", "6", "-u", "2", "-d", "3",
                                "20x200+100+100"});
        Image image;
        if (busybar != nullptr &&
            !WaitForImage(
                kFrame, [](const Image& i) { return EmptyFrame(i, 1); }, &image)) {
            ADD_FAILURE() << "the meter was not shown";
            return nullptr;
        }
        return busybar;
    }

    // Waits until the terminal has written a line; false with what it wrote otherwise.
    bool WaitForTypedLine(const std::string& line) {
        const Clock::time_point deadline = Clock::now() + kShownTimeout;
        while (Clock::now() < deadline) {
            if (ReadText(typedPath).find(line + "\n") != std::string::npos) return true;
            std::this_thread::sleep_for(kPollInterval);
        }
        ADD_FAILURE() << "the terminal wrote \"" << ReadText(typedPath) << "\", not \"" << line
                      << "\"";
        return false;
    }

    bool ShowsValue(int value) {
        Image image;
        return WaitForImage(
            kFrame, [&](const Image& i) { return ShownValue(Client(i, 1), kQuickShape) == value; },
            &image);
    }
};

// Started while the user types into a terminal, the meter leaves the keyboard there: every key
// reaches the terminal, and a q among them does not end busybar.
TEST_F(BusybarSwayKeyboardTest, TextTypedAfterStartReachesTheTerminalWhole) {
    Child* busybar = StartMeter();
    ASSERT_NE(busybar, nullptr);
    ASSERT_TRUE(TypeText(sway, "hello q world", {"Return"}));
    EXPECT_TRUE(WaitForTypedLine("hello q world"));
    EXPECT_EQ(WaitChild(busybar, Millis(0)).kind, ChildEnd::kRunning);
}

// A click on the meter gives it the keys, also when the pointer rested on it before the
// click; leaving it and clicking the terminal gives them back; another click on the meter
// gives them to it again, and q ends it.
TEST_F(BusybarSwayKeyboardTest, AClickGivesTheMeterTheKeysAndAClickElsewhereTakesThemBack) {
    Child* busybar = StartMeter();
    ASSERT_NE(busybar, nullptr);
    ASSERT_TRUE(MovePointer(sway, kFrame.x + kFrame.width / 2, kFrame.y + kFrame.height / 2));
    // The pointer rests on the meter before the click, as a user's does.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(ClickPointer(sway, 1));
    ASSERT_TRUE(TypeText(sway, "", {"Up"}));
    EXPECT_TRUE(ShowsValue(2));

    ASSERT_TRUE(MovePointer(sway, kTerminalX, kTerminalY));
    ASSERT_TRUE(ClickPointer(sway, 1));
    ASSERT_TRUE(TypeText(sway, "q back", {"Return"}));
    EXPECT_TRUE(WaitForTypedLine("q back"));
    EXPECT_EQ(WaitChild(busybar, Millis(0)).kind, ChildEnd::kRunning);

    Focus(kFrame);
    ASSERT_TRUE(TypeText(sway, "q"));
    const ChildEnd end = WaitChild(busybar, kBusybarTimeout);
    EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
    EXPECT_EQ(end.code, kBusybarExitStatus);
}

class BusybarSwayScaleTest : public BusybarSwayTest {
protected:
    BusybarSwayScaleTest() { swayOptions.commands = {"output HEADLESS-1 scale 2"}; }
};

// On an output of scale 2 the screen is the logical 512x384, and the frame is drawn with two
// output pixels to each of its own: a border two pixels wide, a bar of twice the length.
TEST_F(BusybarSwayScaleTest, DrawsAtTheOutputsResolution) {
    Child* busybar =
        Start({"-c", "1000", "-m", "9", "-n", "3", "-w", "6", "-u", "2", "-d", "3", "20x100-0-0"});
    ASSERT_NE(busybar, nullptr);
    EXPECT_EQ(
        LinesSoFar(*busybar, Stream::kErr).find("Window size is 512 x 384\n") != std::string::npos,
        true)
        << LinesSoFar(*busybar, Stream::kErr);
    const FrameRect frame{492, 0, 20, 100};
    Image image;
    ASSERT_TRUE(WaitForImage(
        frame, [](const Image& i) { return EmptyFrame(i, 2); }, &image))
        << "no crisp frame of 40x200 output pixels; the screenshot is " << image.width << "x"
        << image.height;
    EXPECT_EQ(image.width, 40);
    EXPECT_EQ(image.height, 200);

    Focus(frame);
    ASSERT_TRUE(TypeText(sway, "", {"Up"}));
    // Value 2 of 9 on a client of 98 logical pixels: 21 of them, 42 output pixels.
    auto stepped = [](const Image& i) {
        const BarReading bar = ReadBar(Client(i, 2), false);
        return bar.clean && bar.colour == kRgbGreen && bar.length == 2 * BarLength(98, 2, 9);
    };
    EXPECT_TRUE(WaitForImage(frame, stepped, &image));
}
