// busybar ended from outside: the ending signals run the exit routine, which clears the hook's
// flag before the process ends by that same signal; after SIGKILL, which runs nothing, the next
// copy still installs a hook of its own and counts. A closed pipe on standard error ends nothing.
#include <fcntl.h>  // for O_CLOEXEC
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>  // for pipe2

#include <vector>

#include "fault_support.h"

// Short periods and a small scale, so a bar moves within a second or two of typing.
static const std::vector<std::string> kQuickMeter = {"-c", "1", "-m", "9", "-n", "3",
                                                     "-w", "6", "-u", "3", "-d", "3"};

struct EndingSignal {
    const char* name;
    int signal;
    std::vector<int> ignoredAtStart;  // as a shell's background job inherits them
};

static void PrintTo(const EndingSignal& ending, std::ostream* out) { *out << ending.name; }

class EndingSignalTest : public FaultTest, public ::testing::WithParamInterface<EndingSignal> {};

TEST_P(EndingSignalTest, ExitRoutineClearsTheHookFlag) {
    const EndingSignal& ending = GetParam();
    SpawnOptions options;
    options.argv = {BusybarPath(), "-c", "1"};
    options.env = {"XDG_RUNTIME_DIR=" + runtimeDir};
    options.ignoredSignals = ending.ignoredAtStart;
    Child* busybar = Spawn(options);
    ASSERT_NE(busybar, nullptr);
    // The window is mapped once the message loop runs; the hook was installed just before.
    ASSERT_NE(WaitForMappedWindow(&display, "busybar", "busybar", kBusybarTimeout), 0u)
        << LinesSoFar(*busybar, Stream::kErr);
    ASSERT_TRUE(WaitForHookFlag(true));

    ASSERT_TRUE(SignalChild(busybar, ending.signal));
    const ChildEnd end = WaitChild(busybar, kBusybarTimeout);
    EXPECT_EQ(end.kind, ChildEnd::kSignaled) << DescribeEnd(end);
    EXPECT_EQ(end.code, ending.signal) << DescribeEnd(end);
    CounterView counter;
    ASSERT_TRUE(ReadCounter(&counter));
    EXPECT_EQ(counter.hookInstalled, 0u) << "the exit routine did not release the hook";
    EXPECT_EQ(LinesSoFar(*busybar, Stream::kOut), "") << "nothing goes to standard output";
}

INSTANTIATE_TEST_SUITE_P(
    Fault, EndingSignalTest,
    ::testing::Values(EndingSignal{"Term", SIGTERM, {}}, EndingSignal{"Int", SIGINT, {}},
                      EndingSignal{"Hup", SIGHUP, {}},
                      EndingSignal{"IntInBackgroundJob", SIGINT, {SIGINT, SIGQUIT}},
                      // Regression: these ended busybar with the flag left set.
                      EndingSignal{"Usr1", SIGUSR1, {}}, EndingSignal{"Usr2", SIGUSR2, {}},
                      EndingSignal{"Alrm", SIGALRM, {}}, EndingSignal{"Rtmin", SIGRTMIN, {}}),
    [](const ::testing::TestParamInfo<EndingSignal>& param) { return param.param.name; });

// Regression: a diagnostic line written to a closed pipe (busybar 2>&1 | head -1) ended busybar
// by SIGPIPE before its window was shown, or with the hook's flag left set.
TEST_F(FaultTest, ClosedPipeOnStandardErrorEndsNothing) {
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    close(pipeFds[0]);
    SpawnOptions options;
    options.argv = {"sh", "-c", "exec \"$@\" 2>&3", "sh", BusybarPath(), "-c", "1"};
    options.env = {"XDG_RUNTIME_DIR=" + runtimeDir};
    options.passFd = pipeFds[1];
    Child* busybar = Spawn(options);
    close(pipeFds[1]);
    ASSERT_NE(busybar, nullptr);
    BusybarSession bar;
    bar.process = busybar;
    bar.window = WaitForMappedWindow(&display, "busybar", "busybar", kBusybarTimeout);
    ASSERT_NE(bar.window, 0u) << DescribeEnd(WaitChild(busybar, Millis(0)));
    ASSERT_TRUE(WaitForHookFlag(true));
    const ChildEnd end = CloseBusybar(&bar);
    EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
    EXPECT_EQ(end.code, kBusybarExitStatus) << DescribeEnd(end);
    CounterView counter;
    ASSERT_TRUE(ReadCounter(&counter));
    EXPECT_EQ(counter.hookInstalled, 0u) << "the exit routine did not release the hook";
}

struct Restart {
    const char* name;
    bool bystander;  // another copy keeps the shared counter loaded through the kill
};

static void PrintTo(const Restart& restart, std::ostream* out) { *out << restart.name; }

class KilledRestartTest : public FaultTest, public ::testing::WithParamInterface<Restart> {};

TEST_P(KilledRestartTest, NextCopyInstallsAndCounts) {
    BusybarSession first;
    ASSERT_TRUE(StartBusybar(&first, kQuickMeter));
    ASSERT_TRUE(WaitForHookFlag(true));
    BusybarSession bystander;
    if (GetParam().bystander) {
        ASSERT_TRUE(StartBusybar(&bystander, kQuickMeter));
    }

    ASSERT_TRUE(SignalChild(first.process, SIGKILL));
    const ChildEnd killed = WaitForEnd(&first);
    ASSERT_EQ(killed.kind, ChildEnd::kSignaled) << DescribeEnd(killed);
    // SIGKILL ran no exit routine: the flag still says installed, but the hook is gone.
    CounterView counter;
    ASSERT_TRUE(ReadCounter(&counter));
    EXPECT_NE(counter.hookInstalled, 0u);

    BusybarSession next;
    ASSERT_TRUE(StartBusybar(&next, kQuickMeter));
    ASSERT_TRUE(WaitForHookFlag(true));
    BarReading bar;
    auto risen = [](const BarReading& reading) { return reading.length > 0; };
    EXPECT_TRUE(WaitForBar(next, false, true, risen, &bar)) << "the new copy counts no input";
    if (GetParam().bystander) {
        const ChildEnd end = CloseBusybar(&bystander);
        EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
        EXPECT_EQ(end.code, kBusybarExitStatus);
    }
    const ChildEnd end = CloseBusybar(&next);
    EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
    EXPECT_EQ(end.code, kBusybarExitStatus);
}

INSTANTIATE_TEST_SUITE_P(Fault, KilledRestartTest,
                         ::testing::Values(Restart{"Alone", false},
                                           Restart{"BesideAnotherCopy", true}),
                         [](const ::testing::TestParamInfo<Restart>& param) {
                             return param.param.name;
                         });
