// The input hook reading kernel input devices, for real: stand-in devices (a
// FUSE directory, tests/e2e/harness/evdev_standin.cpp) are bind-mounted on
// /dev/input in a private mount namespace, and pm_demo, on a Wayland session
// whose stand-in compositor answers (its window goes to the X server), counts
// what they serve. Where it asks logind about its
// session, a tmpfs on /run/systemd/sessions there holds a stand-in state file
// that the real sd-login reads. Needs root, as CI has.
#include <gtest/gtest.h>
#include <stdio.h>      // for rename
#include <stdlib.h>     // for setenv
#include <sys/mount.h>  // for mount
#include <unistd.h>     // for getuid, geteuid

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "answering_socket.h"
#include "evdev_standin_client.h"
#include "platform_demo.h"
#include "pm.h"
#include "text_file.h"

static HookMessage KeyDown(unsigned code) {
    return {WM_CHAR, MPFROMSH2CH(KC_SCANCODE, 1, static_cast<UCHAR>(code))};
}
static HookMessage KeyUp(unsigned code) {
    return {WM_CHAR, MPFROMSH2CH(KC_SCANCODE | KC_KEYUP, 1, static_cast<UCHAR>(code))};
}
static HookMessage Button(ULONG msg) { return {msg, 0}; }
// What a reader's buffer overrun is counted as.
static const HookMessage kDropped{WM_CHAR, MPFROMSH2CH(0, 1, 0)};

struct EvdevCase {
    const char* name;
    std::vector<std::string> devices;   // "NAME KIND" present when the hook starts
    std::vector<std::string> script;    // stand-in commands, in order, once the hook runs
    std::vector<HookMessage> expected;  // in any order
    // Messages beyond the expected ones that may come: those of a burst that
    // survived the overrun.
    size_t extraAtMost = 0;
    // A device whose reader must never have been woken to read.
    const char* unread = nullptr;
};

static void PrintTo(const EvdevCase& evdevCase, std::ostream* out) { *out << evdevCase.name; }

class EvdevStandInTest : public PmDemoTest {
protected:
    StandIn standIn;
    // A compositor that answers: the hook counts as on a Wayland session and prefers the
    // kernel's devices, and the demo's window goes to the X server.
    AnsweringSocket compositor;

    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root, to bind stand-in devices on /dev/input in a private "
                            "mount namespace";
        }
        PmDemoTest::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(EnterPrivateMounts(&error)) << error;
        ASSERT_TRUE(StartStandIn(&standIn, tempDir + "/input", &error)) << error;
        const std::string socket = tempDir + "/wayland-standin";
        ASSERT_TRUE(OpenAnsweringSocket(&compositor, socket));
        ASSERT_EQ(setenv("WAYLAND_DISPLAY", socket.c_str(), 1), 0);
    }

    void TearDown() override {
        if (demo != nullptr) EndChild(demo);
        StopStandIn(&standIn);
        CloseAnsweringSocket(&compositor);
        unsetenv("WAYLAND_DISPLAY");
        PmDemoTest::TearDown();
    }

    std::string Command(const std::string& command) { return StandInCommand(&standIn, command); }

    // Waits for the demo's next count line and returns the count and when it was made.
    bool NextCount(unsigned long* count, long long* at, std::vector<HookMessage>* seen) {
        std::string line;
        while (NextLine("hook ", &line)) {
            HookMessage message;
            if (std::sscanf(line.c_str(), "hook msg=0x%lx mp1=0x%lx", &message.msg, &message.mp1) ==
                2) {
                seen->push_back(message);
            } else if (std::sscanf(line.c_str(), "hook count %lu at us=%lld", count, at) == 2) {
                return true;
            }
        }
        return false;
    }
};

class EvdevHookTest : public EvdevStandInTest, public ::testing::WithParamInterface<EvdevCase> {};

static long long NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

static std::vector<HookMessage> Sorted(std::vector<HookMessage> messages) {
    std::sort(messages.begin(), messages.end(), [](const HookMessage& a, const HookMessage& b) {
        return a.msg != b.msg ? a.msg < b.msg : a.mp1 < b.mp1;
    });
    return messages;
}

// Every message the script should give reaches the hook, and nothing else: the
// first timer message after the script has seen them all (the loop reads the
// devices before each), and a second one proves that no more follow.
TEST_P(EvdevHookTest, CountsExactlyWhatTheDevicesServe) {
    const EvdevCase& evdevCase = GetParam();
    for (const std::string& device : evdevCase.devices) {
        ASSERT_EQ(Command("add " + device), "done") << device;
    }
    ASSERT_TRUE(StartDemo({"--hook", "--timer", "100"}));
    // The one line the hook writes on a Wayland session says which source counts.
    std::string notice;
    ASSERT_TRUE(WaitForLine(demo, Stream::kErr, "busyhook: ", kDemoTimeout, &notice))
        << LinesSoFar(*demo, Stream::kErr);
    ASSERT_EQ(notice, "busyhook: counting key and button presses read from /dev/input");

    for (const std::string& command : evdevCase.script) {
        ASSERT_EQ(Command(command), "done") << command;
    }
    const long long scripted = NowMicros();
    std::vector<HookMessage> seen;
    unsigned long count = 0;
    long long at = 0;
    int afterScript = 0;
    while (afterScript < 2) {
        ASSERT_TRUE(NextCount(&count, &at, &seen));
        if (at > scripted) ++afterScript;
    }
    EXPECT_EQ(count, seen.size());
    const std::vector<HookMessage> expected = Sorted(evdevCase.expected);
    const std::vector<HookMessage> got = Sorted(seen);
    EXPECT_TRUE(std::includes(got.begin(), got.end(), expected.begin(), expected.end(),
                              [](const HookMessage& a, const HookMessage& b) {
                                  return a.msg != b.msg ? a.msg < b.msg : a.mp1 < b.mp1;
                              }))
        << ::testing::PrintToString(got);
    EXPECT_LE(got.size(), expected.size() + evdevCase.extraAtMost) << ::testing::PrintToString(got);
    if (evdevCase.extraAtMost == 0) {
        EXPECT_EQ(got, expected);
    }

    for (const std::string& device : evdevCase.devices) {
        const std::string name = device.substr(0, device.find(' '));
        const std::string stats = Command("stats " + name);
        EXPECT_NE(stats.find(" grabs=0"), std::string::npos) << name << ": " << stats;
        if (evdevCase.unread != nullptr && name == evdevCase.unread) {
            EXPECT_NE(stats.find(" reads=0 "), std::string::npos) << name << ": " << stats;
        }
    }
}

// A keyboard, then mice up to eventN.
static std::vector<std::string> KeyboardAndMice(int last) {
    std::vector<std::string> devices = {"event0 keyboard"};
    for (int i = 1; i <= last; ++i) devices.push_back("event" + std::to_string(i) + " mouse");
    return devices;
}

static const std::vector<EvdevCase> kCases = {
    {"ScriptedMixOfKeysRepeatsMotionWheelClicksAndTaps",
     {"event0 keyboard", "event1 mouse"},
     {KeyCommand("event0", KEY_A, 1), KeyCommand("event0", KEY_A, 2),
      KeyCommand("event0", KEY_A, 2), KeyCommand("event0", KEY_A, 0),
      KeyCommand("event0", KEY_LEFTSHIFT, 1), KeyCommand("event0", KEY_B, 1),
      KeyCommand("event0", KEY_B, 0), KeyCommand("event0", KEY_LEFTSHIFT, 0), "motion event1 40",
      SendCommand("event1", {{EV_REL, REL_WHEEL, 1}, {EV_SYN, SYN_REPORT, 0}}),
      ClickCommand("event1", BTN_LEFT, 1), ClickCommand("event1", BTN_LEFT, 0), "motion event1 3",
      ClickCommand("event1", BTN_RIGHT, 1), ClickCommand("event1", BTN_RIGHT, 0),
      SendCommand("event1", {{EV_REL, REL_HWHEEL, -1}, {EV_SYN, SYN_REPORT, 0}}),
      ClickCommand("event1", BTN_MIDDLE, 1), ClickCommand("event1", BTN_MIDDLE, 0),
      ClickCommand("event1", BTN_SIDE, 1), ClickCommand("event1", BTN_SIDE, 0),
      // A touchpad's tap: touch and tool buttons, no BTN_LEFT.
      SendCommand("event1", {{EV_KEY, BTN_TOUCH, 1},
                             {EV_KEY, BTN_TOOL_FINGER, 1},
                             {EV_SYN, SYN_REPORT, 0},
                             {EV_KEY, BTN_TOUCH, 0},
                             {EV_KEY, BTN_TOOL_FINGER, 0},
                             {EV_SYN, SYN_REPORT, 0}})},
     {KeyDown(KEY_A), KeyUp(KEY_A), KeyDown(KEY_LEFTSHIFT), KeyDown(KEY_B), KeyUp(KEY_B),
      KeyUp(KEY_LEFTSHIFT), Button(WM_BUTTON1DOWN), Button(WM_BUTTON1UP), Button(WM_BUTTON2DOWN),
      Button(WM_BUTTON2UP), Button(WM_BUTTON3DOWN), Button(WM_BUTTON3UP)}},
    // The kernel keeps motion and the wheel out of the reader's buffer.
    {"MotionAndWheelNeverWakeTheReader",
     {"event0 keyboard", "event1 mouse"},
     {"motion event1 500",
      SendCommand("event1", {{EV_REL, REL_WHEEL, -1}, {EV_SYN, SYN_REPORT, 0}}),
      KeyCommand("event0", KEY_Q, 1), KeyCommand("event0", KEY_Q, 0), "motion event1 500"},
     {KeyDown(KEY_Q), KeyUp(KEY_Q)},
     0,
     "event1"},
    {"HotplugOfASecondDevice",
     {"event0 keyboard"},
     {KeyCommand("event0", KEY_A, 1), "add event1 mouse", "wait-reader event1",
      ClickCommand("event1", BTN_LEFT, 1), ClickCommand("event1", BTN_LEFT, 0),
      KeyCommand("event0", KEY_A, 0)},
     {KeyDown(KEY_A), Button(WM_BUTTON1DOWN), Button(WM_BUTTON1UP), KeyUp(KEY_A)}},
    // What was read before the device went counts, and the rest goes on counting.
    {"RemovalMidPeriod",
     {"event0 keyboard", "event1 keyboard"},
     {KeyCommand("event1", KEY_X, 1), KeyCommand("event1", KEY_X, 0), "wait-read event1",
      "remove event1", "wait-closed event1", KeyCommand("event0", KEY_Y, 1),
      KeyCommand("event0", KEY_Y, 0)},
     {KeyDown(KEY_X), KeyUp(KEY_X), KeyDown(KEY_Y), KeyUp(KEY_Y)}},
    // 100 transitions at once overrun the 64 records of the buffer: the reader
    // counts the overrun once, keeps at most 31 of them, and counts on after it.
    {"BufferOverrunCountsOnceAndCountingGoesOn",
     {"event0 keyboard"},
     {"burst event0 48 100", KeyCommand("event0", KEY_A, 1), KeyCommand("event0", KEY_A, 0)},
     {kDropped, KeyDown(KEY_A), KeyUp(KEY_A)},
     31},
    // A plain file and a device without keys are looked at and let go.
    {"NodesThatAreNoKeyboardOrMouse",
     {"event0 keyboard", "event3 plain", "event4 nokeys", "mice plain"},
     {"wait-closed event3", "wait-closed event4",
      SendCommand("event4", {{EV_ABS, ABS_X, 5}, {EV_SYN, SYN_REPORT, 0}}),
      KeyCommand("event0", KEY_A, 1), KeyCommand("event0", KEY_A, 0)},
     {KeyDown(KEY_A), KeyUp(KEY_A)}},
    {"HundredsOfDevices",
     KeyboardAndMice(299),
     {KeyCommand("event0", KEY_A, 1), ClickCommand("event1", BTN_LEFT, 1),
      ClickCommand("event1", BTN_LEFT, 0), KeyCommand("event0", KEY_A, 0)},
     {KeyDown(KEY_A), Button(WM_BUTTON1DOWN), Button(WM_BUTTON1UP), KeyUp(KEY_A)}},
    // A kernel that refuses the event mask: the reader filters by itself.
    {"DeviceWithoutEventMask",
     {"event0 nomask"},
     {KeyCommand("event0", KEY_A, 1), KeyCommand("event0", KEY_A, 2),
      SendCommand("event0", {{EV_LED, LED_CAPSL, 1}, {EV_SYN, SYN_REPORT, 0}}),
      KeyCommand("event0", KEY_A, 0)},
     {KeyDown(KEY_A), KeyUp(KEY_A)}},
};

static std::string CaseName(const ::testing::TestParamInfo<EvdevCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Evdev, EvdevHookTest, ::testing::ValuesIn(kCases), CaseName);

// The session that sd-login finds from this process's control group (and so from pm_demo's,
// which starts in it), as "session-ID.scope" names it; empty outside every session.
static std::string SessionOfControlGroup() {
    const std::string groups = ReadText("/proc/self/cgroup");
    const size_t start = groups.find("/session-");
    if (start == std::string::npos) return {};
    const size_t id = start + std::string("/session-").size();
    const size_t end = groups.find(".scope", id);
    return end == std::string::npos ? std::string() : groups.substr(id, end - id);
}

// A login session stood in for: logind's state files in a tmpfs on /run/systemd/sessions, in
// the test's mount namespace, where the real sd-login reads them. pm_demo finds its session
// through XDG_SESSION_ID, or through its control group when the test runs inside a session.
class EvdevSessionTest : public EvdevStandInTest {
protected:
    static constexpr const char* kSessionDir = "/run/systemd/sessions";
    static constexpr const char* kSession = "7";

    void SetUp() override {
        EvdevStandInTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(MakeDirectories(kSessionDir));
        ASSERT_EQ(mount("busybar-sessions", kSessionDir, "tmpfs", 0, "mode=0755"), 0);
        ASSERT_EQ(setenv("XDG_SESSION_ID", kSession, 1), 0);
    }

    void TearDown() override {
        unsetenv("XDG_SESSION_ID");
        EvdevStandInTest::TearDown();
    }

    // Writes the session's state as logind does, whole at once.
    void SetActive(bool active) {
        std::vector<std::string> sessions = {kSession};
        if (const std::string own = SessionOfControlGroup(); !own.empty()) sessions.push_back(own);
        for (const std::string& session : sessions) {
            const std::string path = std::string(kSessionDir) + "/" + session;
            ASSERT_TRUE(WriteFile(path + ".new", "UID=" + std::to_string(getuid()) +
                                                     "\nACTIVE=" + (active ? "1" : "0") + "\n"));
            ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
        }
    }

    // Runs the stand-in commands and returns the hook messages that reach pm_demo up to the
    // second count taken after them.
    std::vector<HookMessage> MessagesOf(const std::vector<std::string>& script) {
        for (const std::string& command : script) EXPECT_EQ(Command(command), "done") << command;
        const long long scripted = NowMicros();
        std::vector<HookMessage> seen;
        unsigned long count = 0;
        long long at = 0;
        for (int afterScript = 0; afterScript < 2;) {
            if (!NextCount(&count, &at, &seen)) {
                ADD_FAILURE() << "pm_demo took no count";
                break;
            }
            if (at > scripted) ++afterScript;
        }
        return seen;
    }
};

// Another session on the seat (another user's, perhaps) is typed at while the devices stay
// open: nothing read meanwhile counts, and counting goes on when the session is active again.
TEST_F(EvdevSessionTest, CountsOnlyWhileItsSessionIsTheActiveOne) {
    SetActive(false);
    ASSERT_EQ(Command("add event0 keyboard"), "done");
    ASSERT_TRUE(StartDemo({"--hook", "--timer", "100"}));
    ASSERT_TRUE(
        WaitForLine(demo, Stream::kErr, "busyhook: counting key and button presses", kDemoTimeout))
        << LinesSoFar(*demo, Stream::kErr);

    const std::vector<HookMessage> none;
    EXPECT_EQ(MessagesOf({KeyCommand("event0", KEY_A, 1), KeyCommand("event0", KEY_A, 0)}), none);
    // Read all the same, so that nothing of it waits to count later.
    const std::string stats = Command("stats event0");
    EXPECT_EQ(stats.find(" reads=0 "), std::string::npos) << stats;
    SetActive(true);
    EXPECT_EQ(MessagesOf({KeyCommand("event0", KEY_B, 1), KeyCommand("event0", KEY_B, 0)}),
              (std::vector<HookMessage>{KeyDown(KEY_B), KeyUp(KEY_B)}));
    SetActive(false);
    EXPECT_EQ(MessagesOf({KeyCommand("event0", KEY_C, 1), KeyCommand("event0", KEY_C, 0)}), none);
}
