// The X server killed under a running busybar: the program notices the lost connection, shuts
// down in order with status 90, and neither crashes nor hangs on the dead connection.
#include <gtest/gtest.h>
#include <signal.h>

#include "fault_support.h"
#include "xtest_input.h"

// Generous: the end comes within a second; this only keeps a hang from stalling the run.
constexpr Millis kEndDeadline{10'000};

// Input the hook has taken from the server but not read yet when the server dies.
constexpr long kQueuedKeyPairs = 20'000;

struct ServerDeath {
    const char* name;
    bool inputQueued;  // the server dies while the hook's connection has events waiting
};

static void PrintTo(const ServerDeath& death, std::ostream* out) { *out << death.name; }

class XServerKilledTest : public FaultTest, public ::testing::WithParamInterface<ServerDeath> {};

TEST_P(XServerKilledTest, EndsWithStatus90WithoutSpinning) {
    BusybarSession session;
    ASSERT_TRUE(StartBusybar(&session, {"-c", "1"}));
    ASSERT_TRUE(WaitForHookFlag(true));
    if (GetParam().inputQueued) {
        ASSERT_TRUE(TapKeyRepeatedly(&display, KeycodeForName(&display, "x"), kQueuedKeyPairs));
    }

    // SIGKILL: the server gets no chance to say goodbye to its clients. Xvfb finds and
    // replaces a dead server's lock file and socket by itself. A program spinning on the dead
    // connection never gets to its end.
    ASSERT_TRUE(SignalChild(&server.process, SIGKILL));
    ASSERT_TRUE(WaitForZombie(session.process, kEndDeadline))
        << "busybar still runs " << kEndDeadline.count() << " ms after its server died";
    const ChildEnd end = WaitForEnd(&session);

    EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
    EXPECT_EQ(end.code, kBusybarExitStatus) << DescribeEnd(end);
    // The shutdown ran BusyBarKill: the hook is not left marked installed.
    CounterView counter;
    ASSERT_TRUE(ReadCounter(&counter));
    EXPECT_EQ(counter.hookInstalled, 0u);
}

INSTANTIATE_TEST_SUITE_P(Fault, XServerKilledTest,
                         ::testing::Values(ServerDeath{"WhileIdle", false},
                                           ServerDeath{"WithInputQueued", true}),
                         [](const ::testing::TestParamInfo<ServerDeath>& param) {
                             return param.param.name;
                         });
