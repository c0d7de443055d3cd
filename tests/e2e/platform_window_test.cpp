// The platform's windows on a real X server: placement with the y flip, name and
// class, no decorations and no focus, fills read back as pixels, partial repaints
// and the close request, with no window manager and under openbox.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform_demo.h"
#include "screen_image.h"
#include "x_display.h"
#include "xtest_input.h"

struct Placement {
    const char* name;
    int x, y, cx, cy;  // as passed to WinSetWindowPos: bottom-left origin, y up
    int xLeft, yTop;   // where X shows the outer top-left corner on a 1024x768 screen
};

static void PrintTo(const Placement& placement, std::ostream* out) { *out << placement.name; }

using PlacementTest = PmDemoWmCaseTest<Placement>;

TEST_P(PlacementTest, FrameIsWhereAskedWithYCountedFromTheBottom) {
    const Placement& p = TestCase();
    ASSERT_TRUE(StartDemo({"--pos", std::to_string(p.x), std::to_string(p.y), std::to_string(p.cx),
                           std::to_string(p.cy)}));
    WindowPlace place;
    ASSERT_TRUE(QueryWindowPlace(&display, demoWindow, &place));
    EXPECT_EQ(place.OuterX(), p.xLeft);
    EXPECT_EQ(place.OuterY(), p.yTop);
    EXPECT_EQ(place.OuterWidth(), p.cx);
    EXPECT_EQ(place.OuterHeight(), p.cy);
    // The one-pixel border is the frame's: the client is the inside.
    std::string client;
    ASSERT_TRUE(EarlierLine("client ", &client));
    EXPECT_EQ(client, "client 0 0 " + std::to_string(p.cx - 2) + " " + std::to_string(p.cy - 2));
}

INSTANTIATE_TEST_SUITE_P(
    Platform, PlacementTest,
    ::testing::Combine(::testing::Bool(),
                       ::testing::Values(Placement{"Inside", 100, 200, 60, 40, 100, 528},
                                         Placement{"BottomLeftCorner", 0, 0, 10, 234, 0, 534},
                                         Placement{"TopRightCorner", 1014, 534, 10, 234, 1014, 0},
                                         Placement{"PartlyOffTheTop", 900, 700, 50, 100, 900, -32},
                                         Placement{"PartlyOffTheLeft", -20, 10, 40, 40, -20, 718})),
    WindowManagerAndCaseName<Placement>);

using WindowTest = PmDemoWmTest;

TEST_P(WindowTest, NameAndClassAreTheTitleAndTheClassName) {
    ASSERT_TRUE(StartDemo({"--class", "busybar", "--title", "BusyBar"}, "busybar"));
    std::string text;
    ASSERT_TRUE(GetTextProperty(&display, demoWindow, "_NET_WM_NAME", &text));
    EXPECT_EQ(text, "BusyBar");
    ASSERT_TRUE(GetTextProperty(&display, demoWindow, "WM_NAME", &text));
    EXPECT_EQ(text, "BusyBar");
    ASSERT_TRUE(GetProperty(&display, demoWindow, "WM_CLASS", &text));
    EXPECT_EQ(text, std::string("busybar\0busybar\0", 16));
    if (GetParam()) {
        std::vector<uint32_t> clients;
        ASSERT_TRUE(GetCardinalsProperty(&display, display.root, "_NET_CLIENT_LIST", &clients));
        EXPECT_NE(std::find(clients.begin(), clients.end(), demoWindow), clients.end());
    }
}

TEST_P(WindowTest, ShowingAddsNoDecorationsAndTakesNoFocus) {
    ASSERT_NE(StartTargetClient({"--geometry", "200x150+300+300"}), nullptr);
    const uint32_t target = WaitForMappedWindow(&display, "e2e_target", "E2eTarget", kDemoTimeout);
    ASSERT_NE(target, 0u);
    ASSERT_EQ(QueryInputFocus(&display), target);

    ASSERT_TRUE(StartDemo({"--pos", "100", "200", "60", "40"}));
    std::string line;
    ASSERT_TRUE(NextLine("WM_PAINT", &line));
    ASSERT_TRUE(SyncDisplay(&display));
    EXPECT_EQ(QueryInputFocus(&display), target);

    // Whatever holds the window on the screen is exactly its size: no title bar, no handles.
    WindowPlace own, top;
    ASSERT_TRUE(QueryWindowPlace(&display, demoWindow, &own));
    ASSERT_TRUE(QueryWindowPlace(&display, TopLevelOf(&display, demoWindow), &top));
    EXPECT_EQ(top.OuterX(), own.OuterX());
    EXPECT_EQ(top.OuterY(), own.OuterY());
    EXPECT_EQ(top.OuterWidth(), 60);
    EXPECT_EQ(top.OuterHeight(), 40);
    if (GetParam()) {
        std::vector<uint32_t> active;
        if (GetCardinalsProperty(&display, display.root, "_NET_ACTIVE_WINDOW", &active)) {
            EXPECT_TRUE(active.empty() || active[0] != demoWindow);
        }
    }
}

// Outer 60x40 with a border: the client is x 1..58 and y 1..38 of the window.
// Red fills the client's bottom 10 rows, green the left 30 columns above them,
// and the frame erases the rest to white.
TEST_P(WindowTest, FillsShowInTheirColoursWithTheBottomAtTheBottom) {
    ASSERT_TRUE(StartDemo({"--pos", "100", "200", "60", "40", "--erase", "--fill", "red", "0", "0",
                           "58", "10", "--fill", "green", "0", "10", "30", "38"}));
    Image image;
    ASSERT_TRUE(WaitForPixels(
        [](const Image& im) { return CountPixels(im, 0, 0, im.width, im.height, kRgbRed) > 0; },
        &image));
    ASSERT_EQ(image.width, 60);
    ASSERT_EQ(image.height, 40);
    EXPECT_EQ(CountPixels(image, 1, 29, 58, 10, kRgbRed), 58 * 10);
    EXPECT_EQ(CountPixels(image, 1, 1, 30, 28, kRgbGreen), 30 * 28);
    EXPECT_EQ(CountPixels(image, 31, 1, 28, 28, kRgbWhite), 28 * 28);
    const long border = 2 * 60 + 2 * 38;
    EXPECT_EQ(CountPixels(image, 0, 0, 60, 1, kRgbBlack) +
                  CountPixels(image, 0, 39, 60, 1, kRgbBlack) +
                  CountPixels(image, 0, 1, 1, 38, kRgbBlack) +
                  CountPixels(image, 59, 1, 1, 38, kRgbBlack),
              border);
    std::string line;
    ASSERT_TRUE(NextLine("WM_ERASEBACKGROUND", &line));
}

TEST_P(WindowTest, CloseRequestArrivesAsWmClose) {
    ASSERT_TRUE(StartDemo({}));
    ASSERT_TRUE(SendCloseRequest(&display, demoWindow));
    std::string line;
    ASSERT_TRUE(NextLine("WM_CLOSE", &line));
    // The default answer to WM_CLOSE is WM_QUIT, which ends the loop.
    ASSERT_TRUE(NextLine("loop ended", &line));
    const ChildEnd end = WaitChild(demo, kDemoTimeout);
    EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
    EXPECT_EQ(end.code, 0);
}

INSTANTIATE_TEST_SUITE_P(Platform, WindowTest, ::testing::Bool(), WindowManagerName);

// After 'n' the demo paints the whole client red, but only the invalidated
// bottom-left 20x10 may change: the rest stays green.
class RepaintTest : public PmDemoTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RepaintTest, OnlyTheInvalidatedPartIsRepainted) {
    std::vector<std::string> arguments = {
        "--pos",    "100", "200", "60", "40", "--fill", "green",        "0", "0", "58", "38",
        "--refill", "red", "0",   "0",  "58", "38",     "--invalidate", "0", "0", "20", "10"};
    if (*GetParam() != '\0') arguments.push_back(GetParam());
    ASSERT_TRUE(StartDemo(arguments));
    Image image;
    ASSERT_TRUE(WaitForPixels(
        [](const Image& im) { return CountPixels(im, 1, 1, 58, 38, kRgbGreen) == 58 * 38; },
        &image));
    ASSERT_TRUE(FocusWindow(&display, demoWindow));
    ASSERT_TRUE(TapKeyNamed(&display, "n"));
    std::string line;
    ASSERT_TRUE(NextLine("WM_PAINT 0 0 20 10", &line));
    ASSERT_TRUE(WaitForPixels(
        [](const Image& im) { return CountPixels(im, 1, 29, 20, 10, kRgbRed) == 20 * 10; },
        &image));
    EXPECT_EQ(CountPixels(image, 0, 0, 60, 40, kRgbRed), 20 * 10);
    EXPECT_EQ(CountPixels(image, 1, 1, 58, 38, kRgbGreen), 58 * 38 - 20 * 10);
}

INSTANTIATE_TEST_SUITE_P(Platform, RepaintTest, ::testing::Values("", "--sync"),
                         [](const auto& testInfo) {
                             return std::string(*testInfo.param != '\0' ? "SyncPaint"
                                                                        : "QueuedPaint");
                         });
