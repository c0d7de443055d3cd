// What the fault tests share: busybar beside another client that takes the typed input, whether
// a process sleeps, and the bar watched while typing or resting.
#include "fault_support.h"

#include <poll.h>    // for poll
#include <unistd.h>  // for getuid

#include <chrono>
#include <fstream>
#include <thread>  // for std::this_thread::sleep_for

#include "segment_name.h"
#include "xtest_input.h"

using Clock = std::chrono::steady_clock;

constexpr Millis kPollInterval{50};
// Key presses and releases typed per look at the bar: enough to make any period busy.
constexpr long kTapsPerLook = 3;
// The hook's process takes its input in batches up to half a second apart: a count that has
// not moved for this long has taken in everything typed before.
constexpr Millis kSteadyFor{1'500};
// A count that has not moved for this long will not reach what is missing.
constexpr Millis kGiveUpAfter{15'000};
// The period of the copies that WaitForBusyPeriodEnd watches, with room for a busy machine.
constexpr Millis kOnePeriod{1'500};
// A count still moving after this long fails the test.
constexpr Millis kCountTimeout{120'000};

static std::string ProcFile(pid_t pid, const char* name) {
    return "/proc/" + std::to_string(pid) + "/" + name;
}

bool IsAsleep(pid_t pid) {
    std::ifstream file(ProcFile(pid, "stat"));
    std::string stat;
    if (!std::getline(file, stat)) return false;
    // The command name may hold spaces and parentheses; the state follows the last ')'.
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
}

bool WaitForZombie(Child* child, Millis timeout) {
    if (child->pidFd < 0) return false;
    pollfd fd = {child->pidFd, POLLIN, 0};
    return poll(&fd, 1, static_cast<int>(timeout.count())) == 1;
}

void FaultTest::SetUp() {
    BusybarTest::SetUp();
    if (HasFatalFailure()) return;
    // Away from every place a busybar window goes in these tests.
    ASSERT_NE(StartTargetClient({"--geometry", "300x200+100+100"}), nullptr);
    targetWindow_ = WaitForMappedWindow(&display, "e2e_target", "E2eTarget", kBusybarTimeout);
    ASSERT_NE(targetWindow_, 0u);
}

bool FaultTest::FocusTarget() { return FocusWindow(&display, targetWindow_); }

void FaultTest::TypeSome() { TypePairs(kTapsPerLook); }

void FaultTest::TypePairs(long pairs) {
    const uint8_t keycode = KeycodeForName(&display, "x");
    ASSERT_NE(keycode, 0);
    ASSERT_TRUE(TapKeyRepeatedly(&display, keycode, pairs));
}

uint32_t FaultTest::WaitForSteadyCount(uint32_t minimum) {
    return ::WaitForSteadyCount(CounterObjectPath(), minimum,
                                {kSteadyFor, kGiveUpAfter, kCountTimeout, kPollInterval});
}

bool FaultTest::WaitForBusyPeriodEnd() {
    CounterView before;
    if (!ReadCounter(&before)) return false;
    const Clock::time_point deadline = Clock::now() + kBarTimeout;
    while (Clock::now() < deadline) {
        TypeSome();
        CounterView counter;
        if (!ReadCounter(&counter)) return false;
        if (counter.eventCount != before.eventCount) {
            // The shared count is never cleared, so nothing outside shows when a period took it:
            // once a whole period has passed since the input was counted, one has.
            std::this_thread::sleep_for(kOnePeriod);
            return true;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return false;
}

bool FaultTest::WaitForBar(const BusybarSession& session, bool horizontal, bool typing,
                           const std::function<bool(const BarReading&)>& done, BarReading* bar,
                           Millis timeout) {
    Image client;
    auto reached = [&](const Image& image) {
        *bar = ReadBar(image, horizontal);
        return done(*bar);
    };
    std::function<void()> type;
    if (typing) type = [this] { TypeSome(); };
    return WaitForClient(session, reached, &client, timeout, type);
}

ChildEnd FaultTest::CloseBusybar(BusybarSession* session) {
    if (!SendCloseRequest(&display, session->window)) return ChildEnd();
    return WaitForEnd(session);
}

static std::string ObjectPath(const std::string& dir, const std::string& displayName,
                              SegmentObject object) {
    return dir + "/" +
           SegmentObjectName(object, DisplaySegmentKey(displayName.c_str()), true, getuid());
}

std::string FaultTest::CounterObjectPath() const {
    return ObjectPath(runtimeDir, server.name, SegmentObject::counter);
}

std::string FaultTest::InstallerLockPath() const {
    return ObjectPath(runtimeDir, server.name, SegmentObject::installerLock);
}
