// Two copies of busybar sharing one hook and one count, one quitting while the other runs: the
// copy that quits first clears the shared flag for both, the hook lives exactly as long as the
// copy that installed it, and a copy started afterwards installs one again. Every copy ends with
// status 90 (a sanitizer build turns a leak or a bad access into another status).
#include <gtest/gtest.h>

#include <vector>

#include "fault_support.h"

// Periods too long to end within the test: no copy clears the count, so it tallies exactly what
// the live hooks counted. Each copy gets a place of its own.
static std::vector<std::string> NeverClearing(const char* geometry) {
    return {"-c", "-1", geometry};
}

// Key press and release pairs typed in each stage: each live hook counts 2 per pair.
constexpr uint32_t kPairs = 50;

struct QuitOrder {
    const char* name;
    bool ownerQuitsFirst;     // the copy that installed the hook quits, or the one sharing it
    uint32_t hooksAfterQuit;  // hooks that count while the other copy runs alone
    uint32_t hooksWithLater;  // hooks that count once a later copy has started
};

static void PrintTo(const QuitOrder& order, std::ostream* out) { *out << order.name; }

class CopiesTest : public FaultTest, public ::testing::WithParamInterface<QuitOrder> {
protected:
    void ExpectNormalEnd(BusybarSession* session, const char* which) {
        const ChildEnd end = CloseBusybar(session);
        EXPECT_EQ(end.kind, ChildEnd::kExited) << which << " " << DescribeEnd(end);
        EXPECT_EQ(end.code, kBusybarExitStatus) << which << " " << DescribeEnd(end);
    }
};

TEST_P(CopiesTest, FlagAndHookFollowTheQuitOrder) {
    const QuitOrder& order = GetParam();
    BusybarSession owner;
    ASSERT_TRUE(StartBusybar(&owner, NeverClearing("10x100-0+0")));
    ASSERT_TRUE(WaitForHookFlag(true));
    BusybarSession sharer;
    ASSERT_TRUE(StartBusybar(&sharer, NeverClearing("10x100-20+0")));

    // The second copy found the hook installed and added none: each event counts once.
    TypePairs(kPairs);
    uint32_t expected = 2 * kPairs;
    ASSERT_EQ(WaitForSteadyCount(expected), expected);

    BusybarSession& quitter = order.ownerQuitsFirst ? owner : sharer;
    BusybarSession& stayer = order.ownerQuitsFirst ? sharer : owner;
    ExpectNormalEnd(&quitter, "the copy quitting first");
    CounterView counter;
    ASSERT_TRUE(ReadCounter(&counter));
    EXPECT_EQ(counter.hookInstalled, 0u) << "the first copy to quit clears the flag for both";

    // The hook lives as long as its owner: gone with it, or still counting when the sharer's
    // release could not reach it.
    TypePairs(kPairs);
    expected += 2 * kPairs * order.hooksAfterQuit;
    EXPECT_EQ(WaitForSteadyCount(expected), expected);

    // With the flag clear a later copy installs a hook again, beside the owner's where that
    // one still lives.
    BusybarSession later;
    ASSERT_TRUE(StartBusybar(&later, NeverClearing("10x100-40+0")));
    EXPECT_TRUE(WaitForHookFlag(true));
    TypePairs(kPairs);
    expected += 2 * kPairs * order.hooksWithLater;
    EXPECT_EQ(WaitForSteadyCount(expected), expected);

    ExpectNormalEnd(&stayer, "the remaining copy");
    ExpectNormalEnd(&later, "the later copy");
    EXPECT_TRUE(FindWindowsByClass(&display, "busybar", "busybar").empty());
}

INSTANTIATE_TEST_SUITE_P(Fault, CopiesTest,
                         ::testing::Values(QuitOrder{"OwnerQuitsFirst", true, 0, 1},
                                           QuitOrder{"SharerQuitsFirst", false, 1, 2}),
                         [](const ::testing::TestParamInfo<QuitOrder>& param) {
                             return param.param.name;
                         });
