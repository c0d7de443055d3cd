// Checks of the Wayland end-to-end harness itself: sway comes up headless as the test user,
// keys typed with wtype reach a native client, X clients reach Xwayland, screenshots show the
// output, and the pointer moves and clicks.
#include <gtest/gtest.h>
#include <sys/stat.h>  // for stat

#include <chrono>
#include <thread>  // for std::this_thread::sleep_for

#include "wayland_fixture.h"
#include "xvfb_fixture.h"  // for TargetClientPath

using Clock = std::chrono::steady_clock;

constexpr Millis kWaitTimeout{15'000};

static bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// Waits for a file that a client makes.
static bool WaitForFile(const std::string& path, Millis timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!Exists(path)) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(Millis(25));
    }
    return true;
}

class SwayHarnessTest : public SwayTest {};

TEST_F(SwayHarnessTest, KeysTypedReachTheFocusedNativeClient) {
    ASSERT_NE(StartTerminal(), nullptr);
    // The shell in the terminal runs what is typed: the file appears only if every key arrived.
    ASSERT_TRUE(TypeText(sway, "touch typed-in-foot", {"Return"}));
    EXPECT_TRUE(WaitForFile(sway.user.home + "/typed-in-foot", kWaitTimeout));
}

TEST_F(SwayHarnessTest, ScreenshotShowsTheWindowsOnTheOutput) {
    const OutputRect output{0, 0, swayOptions.width, swayOptions.height};
    Image empty;
    ASSERT_TRUE(Screenshot(sway, output, &empty));
    EXPECT_EQ(empty.width, output.width);
    EXPECT_EQ(empty.height, output.height);

    ASSERT_NE(StartTerminal(), nullptr);
    OutputRect terminal;
    ASSERT_TRUE(SwayWindowRect(sway, "foot", &terminal));
    EXPECT_EQ(terminal.width, output.width);  // the one tiled window fills the output
    Image shown;
    ASSERT_TRUE(Screenshot(sway, terminal, &shown));
    EXPECT_EQ(shown.width, terminal.width);
    EXPECT_EQ(shown.height, terminal.height);
    EXPECT_NE(shown.pixels,
              CropImage(empty, terminal.x, terminal.y, terminal.width, terminal.height).pixels);
}

TEST_F(SwayHarnessTest, PointerClickFocusesTheWindowUnderIt) {
    ASSERT_NE(StartTerminal(), nullptr);
    ASSERT_NE(SpawnClient({"foot", "--app-id", "second"}), nullptr);
    ASSERT_TRUE(WaitForSwayWindow(&sway, "second", kWaitTimeout));
    OutputRect first;
    ASSERT_TRUE(SwayWindowRect(sway, "foot", &first));
    std::string focused;
    ASSERT_TRUE(QuerySwayTree(sway, "[.. | objects | select(.focused? == true) | .app_id] | first",
                              &focused));
    EXPECT_EQ(focused, "second");

    ASSERT_TRUE(MovePointer(sway, first.x + first.width / 2, first.y + first.height / 2));
    ASSERT_TRUE(ClickPointer(sway, 1));
    ASSERT_TRUE(QuerySwayTree(sway, "[.. | objects | select(.focused? == true) | .app_id] | first",
                              &focused));
    EXPECT_EQ(focused, "foot");
}

class SwayXwaylandTest : public SwayTest {
protected:
    SwayXwaylandTest() { swayOptions.xwayland = true; }
};

TEST_F(SwayXwaylandTest, XClientsAreShownThroughXwayland) {
    ASSERT_NE(SpawnClient({TargetClientPath(), "--colour", "00ff00", "--geometry", "60x40+0+0"}),
              nullptr);
    ASSERT_TRUE(WaitForSwayWindow(&sway, "E2eTarget", kWaitTimeout));
    OutputRect target;
    ASSERT_TRUE(SwayWindowRect(sway, "E2eTarget", &target));
    Image shown;
    ASSERT_TRUE(Screenshot(sway, target, &shown));
    EXPECT_EQ(CountPixels(shown, 0, 0, shown.width, shown.height, kRgbGreen),
              long{shown.width} * shown.height);
}
