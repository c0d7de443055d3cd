// busybar in two Wayland sessions of one user: two headless sways in one runtime directory
// (wayland-1 and wayland-2, no Xwayland, so no DISPLAY), busybar on each. Each session keeps a
// counter of its own, which only its own input raises, read from the shared objects as the
// counter tests do. And every copy in a session says at start which source counts, once,
// also when another copy holds the hook and when it later takes the hook over.
#include <gtest/gtest.h>
#include <signal.h>    // for SIGKILL
#include <sys/stat.h>  // for mkdir

#include <chrono>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "busybar_session.h"  // for BusybarPath, QuickMeter
#include "counter_object.h"
#include "segment_name.h"
#include "text_file.h"
#include "wayland_fixture.h"
#include "x_server.h"  // for StopChild

using Clock = std::chrono::steady_clock;

constexpr Millis kReadyTimeout{20'000};
constexpr Millis kRiseTimeout{20'000};
constexpr Millis kStopGrace{5'000};
// Periods are a second long: a count that has not moved for this long has taken in everything
// before, the compositor's idle notification included.
constexpr Millis kSteadyFor{2'500};
constexpr Millis kPollInterval{100};

class BusybarSessionsTest : public SwayTest {
protected:
    CompositorSession second;  // the same user's second sway, beside `sway`

    void TearDown() override {
        for (Child& child : secondClients_) StopChild(&child, kStopGrace);
        secondClients_.clear();
        StopCompositor(&second);
        SwayTest::TearDown();
    }

    // Starts the second sway in the first one's runtime directory.
    void StartSecondSway() {
        const std::string dir = tempDir + "/second";
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        second.user = sway.user;
        ASSERT_TRUE(StartSway(&second, dir, swayOptions))
            << "the second sway did not start; its messages:\n"
            << ReadText(second.logPath);
        ASSERT_NE(second.waylandDisplay, sway.waylandDisplay);
    }

    // Starts busybar with one-second periods in a session and waits for its line saying which
    // source counts; that line in *notice.
    Child* StartBusybar(CompositorSession* where, std::string* notice) {
        std::vector<std::string> argv = {BusybarPath()};
        for (const std::string& argument : QuickMeter(1)) argv.push_back(argument);
        Child* child = nullptr;
        if (where == &sway) {
            child = SpawnClient(argv);
        } else {
            child = &secondClients_.emplace_back();
            if (!SpawnChild(child, SessionClient(*where, argv))) child = nullptr;
        }
        if (child == nullptr) {
            ADD_FAILURE() << "busybar did not start";
            return nullptr;
        }
        if (!WaitForLine(child, Stream::kErr, "busyhook: ", kReadyTimeout, notice)) {
            ADD_FAILURE() << "busybar in " << where->waylandDisplay
                          << " said nothing of its source; it "
                          << DescribeEnd(WaitChild(child, Millis(0))) << ", stderr:\n"
                          << LinesSoFar(*child, Stream::kErr);
            return nullptr;
        }
        return child;
    }

    // The counter object of a session, where the library names it.
    static std::string CounterPath(const CompositorSession& where) {
        const std::string key =
            WaylandSegmentKey(where.waylandDisplay.c_str(), where.user.runtimeDir.c_str());
        return where.user.runtimeDir + "/" +
               SegmentObjectName(SegmentObject::counter, key, true, where.user.uid);
    }

    static bool ReadCount(const CompositorSession& where, uint32_t* count) {
        CounterView view;
        if (!ReadCounterObject(CounterPath(where), &view)) return false;
        *count = view.eventCount;
        return true;
    }

    // The session's count once it has stayed the same for kSteadyFor; fails the test when it
    // cannot be read.
    uint32_t SteadyCount(const CompositorSession& where) {
        return WaitForSteadyCount(CounterPath(where), 0,
                                  {kSteadyFor, kSteadyFor, kRiseTimeout, kPollInterval});
    }

    // Types into a session until its count passes `from`. False at the deadline.
    bool TypeUntilCounted(const CompositorSession& where, uint32_t from) {
        const Clock::time_point deadline = Clock::now() + kRiseTimeout;
        while (Clock::now() < deadline) {
            if (!TypeText(where, "ab")) return false;
            uint32_t count = 0;
            if (ReadCount(where, &count) && count != from) return true;
        }
        return false;
    }

private:
    std::deque<Child> secondClients_;
};

TEST_F(BusybarSessionsTest, EachSessionCountsOnlyItsOwnInput) {
    StartSecondSway();
    std::string notice;
    ASSERT_NE(StartBusybar(&sway, &notice), nullptr);
    ASSERT_NE(StartBusybar(&second, &notice), nullptr);
    ASSERT_NE(CounterPath(sway), CounterPath(second));

    const uint32_t secondBefore = SteadyCount(second);
    const uint32_t firstBefore = SteadyCount(sway);
    EXPECT_TRUE(TypeUntilCounted(sway, firstBefore)) << "typing in the first session counts";
    EXPECT_EQ(SteadyCount(second), secondBefore) << "the second session saw the first's input";

    const uint32_t firstAfter = SteadyCount(sway);
    EXPECT_TRUE(TypeUntilCounted(second, secondBefore)) << "typing in the second session counts";
    EXPECT_EQ(SteadyCount(sway), firstAfter) << "the first session saw the second's input";
}

TEST_F(BusybarSessionsTest, EveryCopySaysOnceWhichSourceCounts) {
    std::string holderNotice;
    Child* holder = StartBusybar(&sway, &holderNotice);
    ASSERT_NE(holder, nullptr);
    std::string notice;
    Child* copy = StartBusybar(&sway, &notice);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(notice, holderNotice);

    // The copy takes the hook over from a holder that went without a word: the count then moves
    // again with input.
    ASSERT_TRUE(SignalChild(holder, SIGKILL));
    ASSERT_EQ(WaitChild(holder, kStopGrace).kind, ChildEnd::kSignaled);
    const uint32_t before = SteadyCount(sway);
    ASSERT_TRUE(TypeUntilCounted(sway, before)) << "the copy did not take the hook over";
    std::string line;
    while (ReadLine(copy, Stream::kErr, &line, Millis(200))) {
    }
    EXPECT_EQ(CountLinesStartingWith(LinesSoFar(*copy, Stream::kErr), "busyhook: "), 1)
        << LinesSoFar(*copy, Stream::kErr);
}
