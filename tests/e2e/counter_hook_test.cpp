// The activity counter end to end: the hook installed in one process counts key and button
// presses and releases typed into another client, exactly, in the shared object the test reads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>  // for mkdir

#include "child_process.h"
#include "counter_object.h"
#include "xtest_input.h"
#include "xvfb_fixture.h"

constexpr Millis kReadyTimeout{15'000};
// Generous: a flood of input may take the hook process a while under a sanitizer.
constexpr Millis kCountTimeout{180'000};
// The hook process reads its input in batches a quarter of a second apart; a count that has not
// moved for this long has taken everything in.
constexpr Millis kSteadyFor{1'000};
// A count that has not moved for this long will not reach what is missing.
constexpr Millis kGiveUpAfter{15'000};
constexpr Millis kCountPollInterval{100};

class CounterHookTest : public XvfbTest {
protected:
    std::string runtimeDir;

    void SetUp() override {
        XvfbTest::SetUp();
        if (HasFatalFailure()) return;
        // A private place for the shared counter, gone with the test.
        runtimeDir = tempDir + "/runtime";
        ASSERT_EQ(mkdir(runtimeDir.c_str(), 0700), 0);
    }

    // The target client over the whole screen, so that every click lands in it.
    bool StartFullScreenTarget(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), {"--geometry", "1024x768+0+0"});
        return StartTargetClient(arguments) != nullptr;
    }

    // Starts a process that installs the hook and waits until its BusyBarInit has returned
    // TRUE; null (with a failure recorded) otherwise.
    Child* StartInstaller() {
        SpawnOptions options;
        options.argv = {COUNTER_INSTALLER_PATH};
        options.env = {"XDG_RUNTIME_DIR=" + runtimeDir};
        Child* installer = Spawn(options);
        std::string said;
        if (installer == nullptr || !ReadLine(installer, Stream::kOut, &said, kReadyTimeout) ||
            said != "installed TRUE") {
            ADD_FAILURE() << "the installer said \"" << said << "\"; stderr:\n"
                          << (installer ? LinesSoFar(*installer, Stream::kErr) : "");
            return nullptr;
        }
        return installer;
    }

    // The shared count, read from the counter object of the test's display.
    bool ReadCount(uint32_t* count) {
        CounterView view;
        if (!ReadCounterObject(CounterPath(), &view)) return false;
        *count = view.eventCount;
        return true;
    }

    uint32_t WaitForSteadyCount(uint32_t minimum) {
        return ::WaitForSteadyCount(CounterPath(), minimum,
                                    {kSteadyFor, kGiveUpAfter, kCountTimeout, kCountPollInterval});
    }

    std::string CounterPath() const { return runtimeDir + "/busyhook-" + server.name.substr(1); }
};

struct Typing {
    const char* name;
    std::vector<std::string> targetArguments;
    long keyPairs;      // press/release pairs of one key
    long buttonClicks;  // clicks of each of buttons 1, 2 and 3
};

static void PrintTo(const Typing& typing, std::ostream* out) { *out << typing.name; }

class CounterTypingTest : public CounterHookTest, public ::testing::WithParamInterface<Typing> {};

TEST_P(CounterTypingTest, CountsEveryPressAndRelease) {
    const Typing& typing = GetParam();
    ASSERT_TRUE(StartFullScreenTarget(typing.targetArguments));
    ASSERT_NE(StartInstaller(), nullptr);
    uint32_t before = 1;
    ASSERT_TRUE(ReadCount(&before));
    EXPECT_EQ(before, 0u) << "the counter starts at zero";

    uint8_t keycode = KeycodeForName(&display, "x");
    ASSERT_NE(keycode, 0);
    ASSERT_TRUE(TapKeyRepeatedly(&display, keycode, typing.keyPairs));
    for (uint8_t button : {1, 2, 3}) {
        ASSERT_TRUE(ClickButtonRepeatedly(&display, button, typing.buttonClicks));
    }
    const long expected = 2 * typing.keyPairs + 2 * 3 * typing.buttonClicks;
    EXPECT_EQ(WaitForSteadyCount(static_cast<uint32_t>(expected)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Input, CounterTypingTest,
    ::testing::Values(Typing{"IntoAnotherClient", {}, 1000, 100},
                      Typing{"IntoAClientHoldingAKeyboardGrab", {"--grab"}, 1000, 100},
                      Typing{"FloodAsFastAsTheServerTakesIt", {}, 200'000, 1000}),
    [](const ::testing::TestParamInfo<Typing>& param) { return param.param.name; });

TEST_F(CounterHookTest, MotionAndWheelCountNothing) {
    ASSERT_TRUE(StartFullScreenTarget());
    ASSERT_NE(StartInstaller(), nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(MovePointerBy(&display, i % 2 ? 7 : -7, 3));
    // Wheel up, down, left and right.
    for (uint8_t button : {4, 5, 6, 7}) ASSERT_TRUE(ClickButtonRepeatedly(&display, button, 50));
    // One key last: once it is counted, what came before has been seen too.
    ASSERT_TRUE(TapKeyNamed(&display, "m"));
    EXPECT_EQ(WaitForSteadyCount(2), 2u);
}

TEST_F(CounterHookTest, SecondInstallerSharesTheHookAndTheCount) {
    ASSERT_TRUE(StartFullScreenTarget());
    ASSERT_NE(StartInstaller(), nullptr);
    ASSERT_NE(StartInstaller(), nullptr);
    ASSERT_TRUE(TapKeyRepeatedly(&display, KeycodeForName(&display, "s"), 500));
    // Counted once, not once per installer.
    EXPECT_EQ(WaitForSteadyCount(1000), 1000u);
}

TEST_F(CounterHookTest, ReleasedHookCountsNoMore) {
    ASSERT_TRUE(StartFullScreenTarget());
    Child* first = StartInstaller();
    ASSERT_NE(first, nullptr);
    // The window may reach the server only once the installer's loop runs.
    uint32_t window = WaitForWindow(&display, "counter_installer", "", kReadyTimeout);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(SendCloseRequest(&display, window));
    ASSERT_TRUE(WaitForLine(first, Stream::kOut, "released", kReadyTimeout));

    // A new installer finds no hook installed and installs its own; were the first one still
    // counting, every event would count twice.
    ASSERT_NE(StartInstaller(), nullptr);
    ASSERT_TRUE(TapKeyRepeatedly(&display, KeycodeForName(&display, "r"), 500));
    EXPECT_EQ(WaitForSteadyCount(1000), 1000u);
}

TEST_F(CounterHookTest, InstallerKilledOutrightIsReplaced) {
    ASSERT_TRUE(StartFullScreenTarget());
    Child* first = StartInstaller();
    ASSERT_NE(first, nullptr);
    // A second copy shares the first one's hook and keeps the shared state alive after it.
    ASSERT_NE(StartInstaller(), nullptr);
    ASSERT_TRUE(TapKeyRepeatedly(&display, KeycodeForName(&display, "k"), 100));
    EXPECT_EQ(WaitForSteadyCount(200), 200u);

    // SIGKILL runs no exit routine: the shared state still says a hook is installed, but the
    // hook went with its process.
    ASSERT_TRUE(SignalChild(first, SIGKILL));
    ChildEnd end = WaitChild(first, kReadyTimeout);
    ASSERT_EQ(end.kind, ChildEnd::kSignaled) << DescribeEnd(end);

    // A third copy must install a hook of its own rather than trust the stale state.
    ASSERT_NE(StartInstaller(), nullptr);
    uint32_t before = 0;
    ASSERT_TRUE(ReadCount(&before));
    EXPECT_EQ(before, 200u) << "the count survives while a copy holds it";
    ASSERT_TRUE(TapKeyRepeatedly(&display, KeycodeForName(&display, "k"), 300));
    EXPECT_EQ(WaitForSteadyCount(800), 800u) << "the new installer's hook must count";
}
