// busybar's alert at the top, captured through ALSA: with -b each step that reaches the top
// sounds one 1440 Hz tone of 10 ms, and staying at the top sounds nothing; without -b nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alsa_capture.h"
#include "busybar_session.h"
#include "xtest_input.h"

struct BeepCase {
    const char* name;
    bool beep;
    size_t tones;
};

static void PrintTo(const BeepCase& beep, std::ostream* out) { *out << beep.name; }

class BeepTest : public BusybarTest, public ::testing::WithParamInterface<BeepCase> {};

TEST_P(BeepTest, ToneOnEachStepThatReachesTheTop) {
    const BeepCase& c = GetParam();
    AlsaCapture capture;
    ASSERT_TRUE(WriteAlsaCaptureConfig(tempDir, &capture));
    std::vector<std::string> arguments = QuickMeter(600);
    if (c.beep) arguments.push_back("-b");
    BusybarSession bar;
    ASSERT_TRUE(StartBusybar(&bar, arguments, {"ALSA_CONFIG_PATH=" + capture.configPath}));
    ASSERT_TRUE(FocusWindow(&display, bar.window));
    ASSERT_TRUE(WaitForValue(bar, kQuickShape, 0));
    // Up to the top (a tone), up again at the top (none), down, and up to the top again (a tone).
    // Each key is handled before the next, so the value after Down shows the Up before it done.
    const struct {
        const char* key;
        int value;
    } presses[] = {{"Up", 2}, {"Up", 4},   {"Up", 6}, {"Up", 8}, {"Up", 9},
                   {"Up", 9}, {"Down", 6}, {"Up", 8}, {"Up", 9}};
    for (const auto& press : presses) {
        ASSERT_TRUE(TapKeyNamed(&display, press.key));
        ASSERT_TRUE(WaitForValue(bar, kQuickShape, press.value, nullptr, {}, kBusybarTimeout))
            << "after " << press.key << " the bar does not show " << press.value;
    }
    // Every tone is played on the program's thread, so once it has ended all are written.
    ASSERT_TRUE(TapKeyNamed(&display, "q"));
    const ChildEnd end = WaitForEnd(&bar);
    EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
    EXPECT_EQ(end.code, kBusybarExitStatus) << DescribeEnd(end);

    const std::vector<std::string> files = CapturedWavFiles(capture);
    ASSERT_EQ(files.size(), c.tones);
    for (const std::string& file : files) {
        WavData wav;
        ASSERT_TRUE(ReadWav(file, &wav)) << file;
        EXPECT_NEAR(DurationMs(wav), 10.0, 1.0) << file;
        EXPECT_NEAR(EstimateFrequency(wav), 1440.0, 1440.0 * 0.02) << file;
        EXPECT_EQ(CountLoudSamples(wav), wav.samples.size()) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Busybar, BeepTest,
                         ::testing::Values(BeepCase{"WithB", true, 2},
                                           BeepCase{"WithoutB", false, 0}),
                         [](const ::testing::TestParamInfo<BeepCase>& param) {
                             return param.param.name;
                         });
