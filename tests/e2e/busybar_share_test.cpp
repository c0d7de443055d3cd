// Two copies of busybar on one desktop share one hook and one count: the second copy finds the
// hook installed and moves with the input the first copy's hook counts.
#include <gtest/gtest.h>
#include <signal.h>

#include "busybar_session.h"

using BusybarShareTest = BusybarTest;

TEST_F(BusybarShareTest, SecondCopyMovesWithTheFirstCopysCount) {
    ASSERT_NE(StartTargetClient(), nullptr);
    // The first copy installs the hook and, with its long period, never reads the count.
    BusybarSession first;
    ASSERT_TRUE(StartBusybar(&first, QuickMeter(600)));
    ASSERT_TRUE(WaitForHookFlag(true)) << "the first copy did not install the hook";
    BusybarSession second;
    ASSERT_TRUE(StartBusybar(&second, QuickMeter(1)));
    std::vector<int> seen;
    EXPECT_TRUE(TypeUntilValue(second, kQuickShape, 4, &seen))
        << "the second copy did not see the typing; last value "
        << (seen.empty() ? -1 : seen.back());

    // With the first copy stopped its hook counts nothing, and the second copy has no hook of
    // its own: typing goes on, yet its bar falls.
    ASSERT_TRUE(SignalChild(first.process, SIGSTOP));
    EXPECT_TRUE(TypeUntilValue(second, kQuickShape, 0))
        << "the second copy counted input by itself";
    // Going on, the first copy's hook takes in what it missed and counts again.
    ASSERT_TRUE(SignalChild(first.process, SIGCONT));
    EXPECT_TRUE(TypeUntilValue(second, kQuickShape, 4));

    CounterView counter;
    ASSERT_TRUE(ReadCounter(&counter));
    EXPECT_EQ(counter.hookInstalled, 1u);
}
