// Ends of busybar that come from outside: SIGTERM runs its exit routine, which releases the
// hook; the X server going away, or another client destroying the window, ends it with status 90.
#include <gtest/gtest.h>
#include <signal.h>

#include "busybar_session.h"
#include "x_server.h"

using BusybarEndTest = BusybarTest;

TEST_F(BusybarEndTest, SigtermReleasesTheHookForTheNextCopy) {
    ASSERT_NE(StartTargetClient(), nullptr);
    BusybarSession first;
    ASSERT_TRUE(StartBusybar(&first, QuickMeter(600)));
    ASSERT_TRUE(WaitForHookFlag(true)) << "the hook was never marked installed";
    ASSERT_TRUE(SignalChild(first.process, SIGTERM));
    const ChildEnd end = WaitForEnd(&first);
    // Whether it ends with its own status or by the signal, it has ended.
    const bool endedByTerm = end.kind == ChildEnd::kSignaled && end.code == SIGTERM;
    const bool exited90 = end.kind == ChildEnd::kExited && end.code == kBusybarExitStatus;
    EXPECT_TRUE(endedByTerm || exited90) << DescribeEnd(end);
    CounterView counter;
    ASSERT_TRUE(ReadCounter(&counter));
    EXPECT_EQ(counter.hookInstalled, 0u) << "the exit routine did not release the hook";

    BusybarSession next;
    ASSERT_TRUE(StartBusybar(&next, QuickMeter(1)));
    EXPECT_TRUE(WaitForHookFlag(true)) << "the next copy did not install the hook";
    EXPECT_TRUE(TypeUntilValue(next, kQuickShape, 2));
}

TEST_F(BusybarEndTest, XServerGoingAwayEndsWithStatus90) {
    BusybarSession bar;
    ASSERT_TRUE(StartBusybar(&bar, QuickMeter(1)));
    ASSERT_TRUE(WaitForHookFlag(true)) << "the hook was never marked installed";
    StopXvfb(&server);
    const ChildEnd end = WaitForEnd(&bar);
    EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
    EXPECT_EQ(end.code, kBusybarExitStatus) << DescribeEnd(end);
    CounterView counter;
    ASSERT_TRUE(ReadCounter(&counter));
    EXPECT_EQ(counter.hookInstalled, 0u) << "the hook is still marked installed";
}

// Regression: a window destroyed by another client left busybar running without a window, its
// hook still installed.
TEST_F(BusybarEndTest, WindowDestroyedByAnotherClientEndsAsClosed) {
    BusybarSession bar;
    ASSERT_TRUE(StartBusybar(&bar, QuickMeter(1)));
    ASSERT_TRUE(WaitForHookFlag(true)) << "the hook was never marked installed";
    ASSERT_TRUE(DestroyWindow(&display, bar.window));
    const ChildEnd end = WaitForEnd(&bar);
    EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
    EXPECT_EQ(end.code, kBusybarExitStatus) << DescribeEnd(end);
    CounterView counter;
    ASSERT_TRUE(ReadCounter(&counter));
    EXPECT_EQ(counter.hookInstalled, 0u) << "the hook is still marked installed";
}
