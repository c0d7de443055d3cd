// No sound device: with -b every step that reaches the top asks for a tone, which fails at once
// and quietly, and the meter goes on stepping, painting and taking keys as before.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "alsa_capture.h"
#include "fault_support.h"
#include "xtest_input.h"

using Clock = std::chrono::steady_clock;

// Up and Down pairs typed in the meter window, each Up reaching the top.
constexpr int kToneRounds = 20;

// The quick scale with a step up that reaches the top from anywhere and the tone at the top.
static std::vector<std::string> ToneAtEveryRise(int seconds) {
    std::vector<std::string> arguments = QuickMeter(seconds);
    arguments.insert(arguments.end(), {"-b", "-u", "9"});
    return arguments;
}

// What busybar may write on standard error here: its placement lines and the erase requests.
// Anything else (libasound's own complaints, say) is unexpected.
static std::string UnexpectedErrorLines(const Child& child) {
    std::string unexpected;
    std::string all = LinesSoFar(child, Stream::kErr);
    for (size_t start = 0, end; start < all.size(); start = end + 1) {
        end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(start, end - start);
        if (!line.starts_with("Window size is ") &&
            !line.starts_with("Window to be created at: ") &&
            line != "Asked for background to be erased") {
            unexpected += line + "\n";
        }
    }
    return unexpected;
}

class NoSoundDeviceTest : public FaultTest {
protected:
    std::string alsaConfig;

    void SetUp() override {
        FaultTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WriteAlsaNoDeviceConfig(tempDir, &alsaConfig));
    }

    void ExpectQuietNormalEnd(BusybarSession* session) {
        const ChildEnd end = CloseBusybar(session);
        EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
        EXPECT_EQ(end.code, kBusybarExitStatus) << DescribeEnd(end);
        EXPECT_EQ(UnexpectedErrorLines(*session->process), "");
    }
};

TEST_F(NoSoundDeviceTest, PeriodsGoOnAfterTheToneAtTheTopFails) {
    BusybarSession bar;
    ASSERT_TRUE(StartBusybar(&bar, ToneAtEveryRise(1), {"ALSA_CONFIG_PATH=" + alsaConfig}));
    for (int rise = 0; rise < 2; ++rise) {
        std::vector<int> seen;
        ASSERT_TRUE(TypeUntilValue(bar, kQuickShape, 9, &seen)) << "rise " << rise;
        ASSERT_TRUE(WaitForValue(bar, kQuickShape, 0, &seen)) << "fall " << rise;
    }
    ExpectQuietNormalEnd(&bar);
}

TEST_F(NoSoundDeviceTest, KeysAreHandledAtOnceWhileTonesFail) {
    BusybarSession bar;
    // Periods far longer than the test: only the keys move the meter.
    ASSERT_TRUE(StartBusybar(&bar, ToneAtEveryRise(600), {"ALSA_CONFIG_PATH=" + alsaConfig}));
    ASSERT_TRUE(FocusWindow(&display, bar.window));
    ASSERT_TRUE(WaitForValue(bar, kQuickShape, 0));

    // 0, then 9 and 6 by turns (a tone asked for at each 9), then 3, which shows that every
    // key before it has been handled.
    const Clock::time_point start = Clock::now();
    for (int round = 0; round < kToneRounds; ++round) {
        ASSERT_TRUE(TapKeyNamed(&display, "Up"));
        ASSERT_TRUE(TapKeyNamed(&display, "Down"));
    }
    ASSERT_TRUE(TapKeyNamed(&display, "Down"));
    EXPECT_TRUE(WaitForValue(bar, kQuickShape, 3));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("%d failed tones and %d steps took %.0f ms, %.1f ms per tone and two steps\n",
                kToneRounds, 2 * kToneRounds + 1, ms, ms / kToneRounds);
    RecordProperty("ms_per_failed_tone_round", std::to_string(ms / kToneRounds));
    ExpectQuietNormalEnd(&bar);
}
