// busybar itself on a headless sway, counting from the compositor's idle notifications: the
// bar rises while keys are typed into a native Wayland client and falls while the user is
// idle.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "busybar_session.h"  // for BusybarPath, QuickMeter, ShownValue
#include "wayland_fixture.h"

using Clock = std::chrono::steady_clock;

constexpr Millis kReadyTimeout{20'000};
constexpr Millis kBarMoveTimeout{20'000};
constexpr const char* kCompositorNotice =
    "busyhook: counting activity reported by the compositor (pointer motion included)";
// The default frame, 10x234 in the bottom right corner of the 1024x768 output.
constexpr OutputRect kFrame{1014, 534, 10, 234};

class BusybarIdleTest : public SwayTest {
protected:
    // The value the meter shows, or -1 when its frame shows none.
    int MeterValue() {
        Image shown;
        if (!Screenshot(sway, kFrame, &shown)) return -1;
        // The client area lies inside the frame's one-pixel border.
        return ShownValue(CropImage(shown, 1, 1, shown.width - 2, shown.height - 2), kQuickShape);
    }

    // Reads the meter until it shows `value`, running `between` before each look. The values
    // seen on the way go to *seen.
    bool WaitForMeter(int value, std::vector<int>* seen, const std::function<bool()>& between) {
        const Clock::time_point deadline = Clock::now() + kBarMoveTimeout;
        while (Clock::now() < deadline) {
            if (between && !between()) return false;
            const int shown = MeterValue();
            if (shown >= 0 && (seen->empty() || seen->back() != shown)) seen->push_back(shown);
            if (shown == value) return true;
        }
        return false;
    }
};

TEST_F(BusybarIdleTest, BarRisesWhileTypingIntoANativeClientAndFallsWhileIdle) {
    ASSERT_NE(StartTerminal(), nullptr);
    std::vector<std::string> argv = {BusybarPath()};
    for (const std::string& argument : QuickMeter(1)) argv.push_back(argument);
    Child* busybar = SpawnClient(argv);
    ASSERT_NE(busybar, nullptr);
    ASSERT_TRUE(WaitForLine(busybar, Stream::kErr, kCompositorNotice, kReadyTimeout))
        << "busybar wrote:\n"
        << LinesSoFar(*busybar, Stream::kErr);

    std::vector<int> seen;
    EXPECT_TRUE(WaitForMeter(9, &seen, [&] { return TypeText(sway, "ab"); }))
        << "values seen: " << ::testing::PrintToString(seen);
    seen.clear();
    EXPECT_TRUE(WaitForMeter(0, &seen, {})) << "values seen: " << ::testing::PrintToString(seen);
    EXPECT_EQ(seen, (std::vector<int>{9, 6, 3, 0}));
}
