// busybar on kwin, whose layer shell (version 3) has no keyboard "on demand": keys typed
// before any click on the meter never reach it, and a click on it gives it the keys. (With no
// other window to click, kwin leaves the keyboard with the meter; foot, the tests' terminal,
// does not run on this kwin.)
#include <gtest/gtest.h>

#include <string>

#include "busybar_session.h"
#include "wayland_fixture.h"

constexpr Millis kLineTimeout{20'000};
// Long enough for a key that reached busybar to have ended it.
constexpr Millis kStillRunning{1'000};

// The default meter on kwin's 1024x768 output: 10x234 at its bottom right corner.
constexpr int kMeterX = 1019;
constexpr int kMeterY = 650;

class BusybarKwinTest : public KwinTest {
protected:
    void SetUp() override {
        KwinTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Each fake input client is a device of its own that goes when it ends; one that stays
        // gives the seat a pointer all along, as a desktop's mouse does.
        Child* device = SpawnClient({KWIN_FAKE_INPUT_PATH, "hold"});
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(WaitForLine(device, Stream::kOut, "ready", kLineTimeout))
            << LinesSoFar(*device, Stream::kErr);
    }

    Child* StartMeter() {
        Child* busybar = SpawnClient({BusybarPath()});
        if (busybar != nullptr && !WaitForLine(busybar, Stream::kErr,
                                               "Asked for background to be erased", kLineTimeout)) {
            ADD_FAILURE() << "the meter was not drawn; busybar "
                          << DescribeEnd(WaitChild(busybar, Millis(0))) << ", its lines:\n"
                          << LinesSoFar(*busybar, Stream::kErr) << "kwin:\n"
                          << CompositorLog();
            return nullptr;
        }
        return busybar;
    }
};

TEST_F(BusybarKwinTest, TakesTheKeysOnlyAfterAClick) {
    Child* busybar = StartMeter();
    ASSERT_NE(busybar, nullptr);
    ASSERT_TRUE(FakeInputType(kwin, "q"));
    EXPECT_EQ(WaitChild(busybar, kStillRunning).kind, ChildEnd::kRunning)
        << "a q typed before any click reached the meter";

    ASSERT_TRUE(FakeInputMovePointer(kwin, kMeterX, kMeterY));
    ASSERT_TRUE(FakeInputClick(kwin));
    ASSERT_TRUE(FakeInputType(kwin, "q"));
    const ChildEnd end = WaitChild(busybar, kBusybarTimeout);
    EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
    EXPECT_EQ(end.code, kBusybarExitStatus);
}
