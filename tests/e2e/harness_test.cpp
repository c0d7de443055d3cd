// Checks of the end-to-end harness itself: the private Xvfb, the target client, XTEST input
// reaching it, pixels read back, child process handling and the sound capture.
#include <gtest/gtest.h>
#include <signal.h>

#include "alsa_capture.h"
#include "child_process.h"
#include "screen_image.h"
#include "temp_dir.h"
#include "xtest_input.h"
#include "xvfb_fixture.h"

// Runs the harness against real programs and checks what comes back. The tests on XvfbTest each
// get a fresh X server, start the target client with command-line options, and compare its window,
// the screen's pixels or the lines it echoes with what was asked for or injected. The child
// process tests use short shell scripts with known output and endings. The sound tests play tones
// under a temporary ALSA configuration and measure the captured files, while the WAV test builds
// its files byte by byte and needs no player.
constexpr Millis kLineTimeout{10'000};
constexpr Millis kEndTimeout{10'000};

class HarnessTest : public XvfbTest {};

TEST_F(HarnessTest, TargetClientShowsItsColourWhereAsked) {
    // The geometry is WIDTHxHEIGHT+X+Y, so the window covers columns 30 to 89 and rows 20 to 59.
    // The pixel checks below rest on these limits.
    ASSERT_NE(StartTargetClient({"--colour", "00ff00", "--geometry", "60x40+30+20"}), nullptr);
    uint32_t window = WaitForMappedWindow(&display, "e2e_target", "E2eTarget", kLineTimeout);
    ASSERT_NE(window, 0u);
    WindowPlace place;
    ASSERT_TRUE(QueryWindowPlace(&display, window, &place));
    EXPECT_EQ(place.x, 30);
    EXPECT_EQ(place.y, 20);
    EXPECT_EQ(place.width, 60);
    EXPECT_EQ(place.height, 40);
    EXPECT_EQ(QueryInputFocus(&display), window);

    Image screen;
    ASSERT_TRUE(GrabScreen(&display, &screen));
    EXPECT_EQ(CountPixels(screen, 30, 20, 60, 40, kRgbGreen), 60 * 40);
    // Nothing green around it: the count is exactly the window.
    EXPECT_EQ(CountPixels(screen, 0, 0, screen.width, screen.height, kRgbGreen), 60 * 40);
    // Checks both sides of the vertical edges: 29 is just left of the window, 89 = 30 + 60 - 1 is
    // its last column and 90 is the first one past it. Row 59 = 20 + 40 - 1 is its last row.
    EXPECT_EQ(PixelAt(screen, 29, 20), kRgbBlack);
    EXPECT_EQ(PixelAt(screen, 89, 59), kRgbGreen);
    EXPECT_EQ(PixelAt(screen, 90, 59), kRgbBlack);

    std::string png = tempDir + "/screen.png";
    ASSERT_TRUE(WritePng(CropImage(screen, 20, 10, 80, 60), png));
    Child identify;
    SpawnOptions options;
    // A separate program decodes the PNG, so the writer is not checked against its own reader;
    // identify has to be installed. The format prints no newline, so the line is complete only
    // once the program closes its output.
    options.argv = {"identify", "-format", "%w %h", png};
    ASSERT_TRUE(SpawnChild(&identify, options));
    std::string size;
    EXPECT_TRUE(ReadLine(&identify, Stream::kOut, &size, kLineTimeout));
    EXPECT_EQ(size, "80 60");
    EndChild(&identify);
}

struct InjectedInput {
    // Also becomes the end of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> clientArguments;
    bool (*inject)(XDisplay*);
    // The lines the client must echo, in this order.
    std::vector<std::string> expected;
};

// Names the case in test output instead of dumping its bytes.
static void PrintTo(const InjectedInput& input, std::ostream* out) { *out << input.name; }

static bool TapA(XDisplay* display) { return TapKeyNamed(display, "a"); }
static bool RightClick(XDisplay* display) { return ClickButton(display, 3); }
static bool WheelDown(XDisplay* display) { return ClickButton(display, 5); }

class HarnessInputTest : public XvfbTest, public ::testing::WithParamInterface<InjectedInput> {};

TEST_P(HarnessInputTest, ReachesTheTargetClient) {
    const InjectedInput& input = GetParam();
    // The window fills the fixture's default screen, so button events reach it wherever the
    // pointer happens to be.
    std::vector<std::string> arguments = {"--echo", "--geometry", "1024x768+0+0"};
    arguments.insert(arguments.end(), input.clientArguments.begin(), input.clientArguments.end());
    Child* client = StartTargetClient(arguments);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(input.inject(&display));
    for (const std::string& want : input.expected) {
        std::string line;
        // A missing line ends the test at once, since each further read could wait the full
        // timeout; a wrong line is recorded and the comparison goes on.
        ASSERT_TRUE(ReadLine(client, Stream::kOut, &line, kLineTimeout)) << "waiting for " << want;
        EXPECT_EQ(line, want);
    }
}

// Each case runs with its own server and client. KeyUnderGrab expects the same lines as Key, so a
// grab by the client must neither swallow nor double the events.
INSTANTIATE_TEST_SUITE_P(
    Inputs, HarnessInputTest,
    ::testing::Values(
        // 'a' is keycode 38 in Xvfb's default keymap.
        InjectedInput{"Key", {}, TapA, {"key press 38", "key release 38"}},
        InjectedInput{"KeyUnderGrab", {"--grab"}, TapA, {"key press 38", "key release 38"}},
        InjectedInput{"Button", {}, RightClick, {"button press 3", "button release 3"}},
        InjectedInput{"Wheel", {}, WheelDown, {"button press 5", "button release 5"}}),
    [](const ::testing::TestParamInfo<InjectedInput>& param) { return param.param.name; });

TEST_F(HarnessTest, ManyKeysArriveInOrderAndComplete) {
    Child* client = StartTargetClient({"--echo", "--geometry", "1024x768+0+0"});
    ASSERT_NE(client, nullptr);
    uint8_t keycode = KeycodeForName(&display, "b");
    ASSERT_NE(keycode, 0);
    // More than one batch of RepeatPairs (2048 pairs), so the test also crosses the round trips in
    // the middle of a run.
    constexpr long kPairs = 5000;
    // Everything is injected before the first line is read. With a two-digit keycode a pair echoes
    // 28 bytes, about 140,000 in all, which is more than the 64 KiB a Linux pipe holds by default.
    ASSERT_TRUE(TapKeyRepeatedly(&display, keycode, kPairs));
    std::string press = "key press " + std::to_string(keycode);
    std::string release = "key release " + std::to_string(keycode);
    for (long i = 0; i < kPairs; ++i) {
        std::string line;
        ASSERT_TRUE(ReadLine(client, Stream::kOut, &line, kLineTimeout)) << "pair " << i;
        // Asserts rather than expects: one lost event would shift all later lines and report
        // thousands of mismatches.
        ASSERT_EQ(line, press) << "pair " << i;
        ASSERT_TRUE(ReadLine(client, Stream::kOut, &line, kLineTimeout)) << "pair " << i;
        ASSERT_EQ(line, release) << "pair " << i;
    }
}

TEST_F(HarnessTest, WindowManagerManagesTheTargetClient) {
    // Has to come before the client, so that the window manager is already handling map requests
    // when the client's window appears.
    ASSERT_TRUE(StartWindowManager());
    ASSERT_NE(StartTargetClient({"--geometry", "50x50+200+200"}), nullptr);
    uint32_t window = WaitForMappedWindow(&display, "e2e_target", "", kLineTimeout);
    ASSERT_NE(window, 0u);
    // Reparented into a frame of the window manager.
    EXPECT_NE(TopLevelOf(&display, window), window);
    std::vector<uint32_t> clients;
    // The property lists client windows, not their frames, so it is searched for the client's own
    // id.
    ASSERT_TRUE(GetCardinalsProperty(&display, display.root, "_NET_CLIENT_LIST", &clients));
    EXPECT_NE(std::find(clients.begin(), clients.end(), window), clients.end());
}

TEST(HarnessNames, KeysymsForNames) {
    struct Case {
        std::string_view name;
        uint32_t keysym;
    };
    // Covers both ways to a keysym and the failures: "" has neither a table entry nor a single
    // character, and "\x01" is a single byte but not a printable one.
    const Case cases[] = {{"a", 0x61},      {"Q", 0x51},     {"7", 0x37},        {"Up", 0xFF52},
                          {"Left", 0xFF51}, {"space", 0x20}, {"Return", 0xFF0D}, {"", 0},
                          {"NoSuchKey", 0}, {"\x01", 0}};
    for (const Case& c : cases) EXPECT_EQ(KeysymForName(c.name), c.keysym) << c.name;
}

TEST(HarnessChild, ReportsLinesExitStatusAndSignal) {
    Child child;
    SpawnOptions options;
    options.argv = {"sh", "-c", "echo one; echo two >&2; printf three; exit 7"};
    ASSERT_TRUE(SpawnChild(&child, options));
    std::string line;
    // Reads stderr first although the script writes to stdout first: each stream must keep its own
    // lines whatever the order of reading.
    ASSERT_TRUE(ReadLine(&child, Stream::kErr, &line, kLineTimeout));
    EXPECT_EQ(line, "two");
    ASSERT_TRUE(ReadLine(&child, Stream::kOut, &line, kLineTimeout));
    EXPECT_EQ(line, "one");
    // Waits before the last line is read, which shows that output not yet read outlives the
    // process.
    ChildEnd end = WaitChild(&child, kEndTimeout);
    EXPECT_EQ(end.kind, ChildEnd::kExited);
    EXPECT_EQ(end.code, 7);
    // The unterminated last line still counts once the pipe is closed.
    ASSERT_TRUE(ReadLine(&child, Stream::kOut, &line, kLineTimeout));
    EXPECT_EQ(line, "three");
    EXPECT_FALSE(ReadLine(&child, Stream::kOut, &line, Millis(0)));
    EndChild(&child);

    Child sleeper;
    // With exec, sleep takes over the shell's process, so the signal hits the sleep itself.
    // Otherwise the shell could die and leave sleep running with the pipes open.
    options.argv = {"sh", "-c", "echo started; exec sleep 60"};
    ASSERT_TRUE(SpawnChild(&sleeper, options));
    // Makes sure that the script is running before its state is polled and the signal is sent.
    ASSERT_TRUE(WaitForLine(&sleeper, Stream::kOut, "started", kLineTimeout));
    EXPECT_EQ(WaitChild(&sleeper, Millis(0)).kind, ChildEnd::kRunning);
    ASSERT_TRUE(SignalChild(&sleeper, SIGTERM));
    end = WaitChild(&sleeper, kEndTimeout);
    EXPECT_EQ(end.kind, ChildEnd::kSignaled);
    // For kSignaled the code is the signal's number; for kExited it is the exit status.
    EXPECT_EQ(end.code, SIGTERM);
    // Once a child is reaped, the system may give its pid to another process, which a late signal
    // would hit.
    EXPECT_FALSE(SignalChild(&sleeper, SIGTERM)) << "a reaped child must not be signalled";
    EndChild(&sleeper);
}

TEST(HarnessChild, ExtraEnvironmentAndIgnoredSignals) {
    Child child;
    SpawnOptions options;
    // Ignored signals stay ignored across exec, so grep, reading its own status file, shows what
    // was passed down through the shell.
    options.argv = {"sh", "-c", "echo \"$HARNESS_PROBE\"; grep SigIgn /proc/self/status"};
    options.env = {"HARNESS_PROBE=probe value"};
    options.ignoredSignals = {SIGINT};
    ASSERT_TRUE(SpawnChild(&child, options));
    std::string line;
    ASSERT_TRUE(ReadLine(&child, Stream::kOut, &line, kLineTimeout));
    EXPECT_EQ(line, "probe value");
    // The line looks like "SigIgn:", a tab and hex digits. No character of that label is a hex
    // digit, so skipping the set of them stops at the first digit.
    ASSERT_TRUE(ReadLine(&child, Stream::kOut, &line, kLineTimeout));
    // SIGINT is signal 2: bit 1 of the ignored mask, whatever else the shell ignores.
    unsigned long mask = std::stoul(line.substr(line.find_first_not_of("SigIgn:\t ")), nullptr, 16);
    EXPECT_TRUE(mask & (1ul << (SIGINT - 1))) << line;
    // SIGQUIT is signal 3, bit 2. A mask of 2 passes both checks and 6 fails this one, so only the
    // requested signal may have been added.
    EXPECT_FALSE(mask & (1ul << (SIGQUIT - 1))) << line;
    EndChild(&child);
}

TEST(HarnessChild, MissingProgramEndsWithStatus127) {
    Child child;
    SpawnOptions options;
    options.argv = {"/nonexistent/program"};
    // Spawning succeeds even though the program does not exist; the failure shows only in the exit
    // status, 127 as in a shell. Callers cannot take a true result as proof that the program ran.
    ASSERT_TRUE(SpawnChild(&child, options));
    ChildEnd end = WaitChild(&child, kEndTimeout);
    EXPECT_EQ(end.kind, ChildEnd::kExited);
    EXPECT_EQ(end.code, 127);
    EndChild(&child);
}

class HarnessSound : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = MakeTempDir();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { EXPECT_TRUE(RemoveTempDir(dir)); }

    // Plays one tone to its end and returns how the player ended, with its first output line in
    // `said`. If the player cannot be spawned, the result is a default ChildEnd and `said` is left
    // alone.
    ChildEnd PlayTone(const std::string& configPath, const char* hz, const char* ms,
                      std::string* said) {
        Child player;
        SpawnOptions options;
        options.argv = {TonePlayerPath(), hz, ms};
        // Points the ALSA library at the test's configuration in place of the system's.
        options.env = {"ALSA_CONFIG_PATH=" + configPath};
        if (!SpawnChild(&player, options)) return ChildEnd();
        ReadLine(&player, Stream::kOut, said, kLineTimeout);
        ChildEnd end = WaitChild(&player, kEndTimeout);
        EndChild(&player);
        return end;
    }
};

TEST_F(HarnessSound, CapturesEachToneInItsOwnFile) {
    AlsaCapture capture;
    ASSERT_TRUE(WriteAlsaCaptureConfig(dir, &capture));
    std::string said;
    ASSERT_EQ(PlayTone(capture.configPath, "750", "200", &said).code, 0) << said;
    ASSERT_EQ(PlayTone(capture.configPath, "1200", "50", &said).code, 0) << said;
    std::vector<std::string> files = CapturedWavFiles(capture);
    // Asserted because the loop below uses the same index for `expected`, which has two entries.
    // It also relies on the files being listed in the order they were played.
    ASSERT_EQ(files.size(), 2u);

    struct Expected {
        double hz;
        double ms;
    };
    const Expected expected[] = {{750, 200}, {1200, 50}};
    for (size_t i = 0; i < files.size(); ++i) {
        WavData wav;
        ASSERT_TRUE(ReadWav(files[i], &wav)) << files[i];
        EXPECT_EQ(wav.sampleRate, 48000u);
        // One millisecond is 48 samples at 48 kHz; the 200 ms tone should hold about 9600.
        EXPECT_NEAR(DurationMs(wav), expected[i].ms, 1.0) << files[i];
        // Two percent allows 15 Hz either way at 750 Hz and 24 Hz at 1200 Hz.
        EXPECT_NEAR(EstimateFrequency(wav), expected[i].hz, expected[i].hz * 0.02) << files[i];
        // Every sample has to be loud, so silence added before or after the tone would fail here.
        EXPECT_EQ(CountLoudSamples(wav), wav.samples.size());
    }
}

TEST_F(HarnessSound, NoDeviceConfigMakesOpenFail) {
    std::string config;
    ASSERT_TRUE(WriteAlsaNoDeviceConfig(dir, &config));
    std::string said;
    ChildEnd end = PlayTone(config, "750", "50", &said);
    EXPECT_EQ(end.kind, ChildEnd::kExited);
    // Status 1 together with the message shows that the player ran and reported the failure
    // itself; a missing program would give 127.
    EXPECT_EQ(end.code, 1);
    EXPECT_EQ(said, "open failed");
}

// A little-endian field of `bytes` bytes.
static std::string Le(uint32_t value, int bytes) {
    std::string out;
    // Lowest byte first, and bits beyond `bytes` are dropped: Le(0xFFFE, 2) gives FE FF, which is
    // -2 as a 16-bit sample.
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// A WAV file at 48 kHz whose data chunk claims `dataSize` bytes and holds `payload`.
static std::string WavBytes(uint16_t channels, uint16_t bits, uint32_t dataSize,
                            const std::string& payload) {
    // Format tag 1 is PCM. Then come the channels, sample rate, bytes per second, bytes per frame
    // and bits per sample: 96000 and 2 for 16-bit mono. That makes the 16 bytes announced in the
    // chunk's length.
    std::string fmt = Le(1, 2) + Le(channels, 2) + Le(48000, 4) +
                      Le(48000u * channels * bits / 8, 4) + Le(channels * bits / 8u, 2) +
                      Le(bits, 2);
    std::string body = "WAVEfmt " + Le(16, 4) + fmt + "data" + Le(dataSize, 4) + payload;
    // The RIFF length is the body's real size even when `dataSize` is not: 36 bytes of headers
    // plus 6 of payload give 42 for the mono case.
    return "RIFF" + Le(static_cast<uint32_t>(body.size()), 4) + body;
}

TEST(HarnessWav, ReadsPcm16AndNothingElse) {
    std::string dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    // Samples 1, -2, 3 (and for stereo a second channel of 100s).
    std::string mono = Le(1, 2) + Le(0xFFFE, 2) + Le(3, 2);
    std::string stereo = Le(1, 2) + Le(100, 2) + Le(0xFFFE, 2) + Le(100, 2) + Le(3, 2) + Le(100, 2);
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
    };
    // The cut at 36 bytes falls just before "data": 12 for the RIFF header, 8 for the fmt chunk's
    // header and 16 for its fields. In the case with the overlong length, 7 bytes are present, so
    // three whole samples count and the odd byte is dropped.
    const Case cases[] = {
        {"mono", WavBytes(1, 16, 6, mono), true},
        {"stereo: the first channel", WavBytes(2, 16, 12, stereo), true},
        // A writer that ended before it wrote the lengths, with a stray byte at the end.
        {"data length past the end", WavBytes(1, 16, 0xFFFFFFFF, mono + "x"), true},
        {"empty", "", false},
        {"not RIFF", "RIFX" + WavBytes(1, 16, 6, mono).substr(4), false},
        {"8-bit", WavBytes(1, 8, 3, "abc"), false},
        {"no data chunk", WavBytes(1, 16, 6, mono).substr(0, 36), false},
    };
    for (const Case& c : cases) {
        std::string path = dir + "/case.wav";
        // All cases share one path; "wb" empties the file, so no bytes of a longer earlier case
        // remain.
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(c.bytes.data(), 1, c.bytes.size(), file);
        // Closing flushes the buffered bytes, which ReadWav needs because it opens the file by its
        // path.
        fclose(file);
        WavData wav;
        ASSERT_EQ(ReadWav(path, &wav), c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(wav.sampleRate, 48000u) << c.name;
        // The parentheses keep the commas inside the braces from splitting the macro's arguments.
        EXPECT_EQ(wav.samples, (std::vector<int16_t>{1, -2, 3})) << c.name;
    }
    EXPECT_TRUE(RemoveTempDir(dir));
}
