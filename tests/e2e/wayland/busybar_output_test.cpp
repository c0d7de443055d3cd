// busybar on a sway nested in another, whose outputs are windows of the outer one: the meter
// follows an output's new size, moves to a remaining output when its own goes away, waits
// while there is none, and comes back with a new one; it ends only when asked to.
#include <gtest/gtest.h>
#include <signal.h>  // for SIGTERM

#include <chrono>
#include <string>
#include <thread>  // for std::this_thread::sleep_for

#include "busybar_session.h"
#include "text_file.h"
#include "wayland_fixture.h"

constexpr Millis kLineTimeout{20'000};
constexpr const char* kErased = "Asked for background to be erased";

class BusybarOutputTest : public SwayTest {
protected:
    CompositorSession nested;

    void SetUp() override {
        SwayTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(StartNestedSway(&nested, sway, tempDir)) << "the nested sway did not start:\n"
                                                             << ReadNestedLog();
    }

    void TearDown() override {
        StopCompositor(&nested);
        SwayTest::TearDown();
    }

    std::string ReadNestedLog() const { return ReadText(nested.logPath); }

    // Closes the outer window that shows one of the nested sway's outputs.
    bool CloseOutput(const std::string& name) {
        return SwayMsg(sway, {"[title=\"wlroots - " + name + "\"]", "kill"});
    }

    // Waits for the next line of busybar's standard error that holds `text`.
    void ExpectLine(Child* busybar, const std::string& text) {
        EXPECT_TRUE(WaitForLine(busybar, Stream::kErr, text, kLineTimeout))
            << "no \"" << text << "\"; busybar " << DescribeEnd(WaitChild(busybar, Millis(0)))
            << ", its lines:\n"
            << LinesSoFar(*busybar, Stream::kErr);
    }

    // Reads busybar's standard error until the meter has been painted anew and its latest
    // placement is `placement`. The compositor may tell of the lost output and of the other
    // output's new size in either order, so the lines between may differ from run to run.
    void ExpectShownAnewAt(Child* busybar, const std::string& placement) {
        bool erased = false;
        std::string lastPlacement;
        const auto deadline = std::chrono::steady_clock::now() + kLineTimeout;
        std::string line;
        while (!(erased && lastPlacement == placement) &&
               ReadLine(busybar, Stream::kErr, &line,
                        std::chrono::duration_cast<Millis>(deadline -
                                                           std::chrono::steady_clock::now()))) {
            if (line.find(kErased) != std::string::npos) erased = true;
            if (line.starts_with("Window to be created at: ")) lastPlacement = line;
        }
        EXPECT_TRUE(erased && lastPlacement == placement)
            << "not shown anew at \"" << placement << "\"; busybar "
            << DescribeEnd(WaitChild(busybar, Millis(0))) << ", its lines:\n"
            << LinesSoFar(*busybar, Stream::kErr);
    }
};

TEST_F(BusybarOutputTest, FollowsItsOutputsAndEndsOnlyWhenAsked) {
    Child* busybar = SpawnClient({BusybarPath()}, nested.env);
    ASSERT_NE(busybar, nullptr);
    ExpectLine(busybar, "Window size is 1024 x 768");
    ExpectLine(busybar, kErased);

    // A second output: the outer sway shows both windows side by side, so the first is
    // narrower now and the meter is placed again by the same offsets.
    ASSERT_TRUE(SwayMsg(nested, {"create_output"}));
    ExpectLine(busybar, "Window size is 512 x 768");
    ExpectLine(busybar, "Window to be created at: 502, 0, of size 10 x 234");

    // Its output goes: the meter is shown anew on the other one, which now fills the outer.
    ASSERT_TRUE(CloseOutput("WL-1"));
    ExpectShownAnewAt(busybar, "Window to be created at: 1014, 0, of size 10 x 234");

    // No output is left: busybar waits, and shows the meter on the next one that comes.
    ASSERT_TRUE(CloseOutput("WL-2"));
    std::string outputs;
    const auto deadline = std::chrono::steady_clock::now() + kLineTimeout;
    while (!(SwayMsg(nested, {"-r", "-t", "get_outputs"}, &outputs) &&
             outputs.find("\"name\"") == std::string::npos) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(Millis(50));
    }
    ASSERT_EQ(outputs.find("\"name\""), std::string::npos) << outputs;
    EXPECT_EQ(WaitChild(busybar, Millis(1'000)).kind, ChildEnd::kRunning);
    ASSERT_TRUE(SwayMsg(nested, {"create_output"}));
    ExpectLine(busybar, kErased);

    ASSERT_TRUE(SignalChild(busybar, SIGTERM));
    const ChildEnd end = WaitChild(busybar, kBusybarTimeout);
    EXPECT_EQ(end.kind, ChildEnd::kSignaled) << DescribeEnd(end);
}
