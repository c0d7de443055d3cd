// The platform calls made in this process against a private Xvfb: what each
// returns on success and on failure, update regions and their y flip, the
// queue's order, and harmless calls after the connection is gone.
#include <gtest/gtest.h>
#include <stdlib.h>  // for setenv, unsetenv

#include <string>
#include <vector>

#include "pm.h"
#include "xvfb_fixture.h"

// What the test window procedure saw, and what it answers to WM_CREATE.
struct ProcRecord {
    // Grows in order of arrival, whether a message was sent or dispatched from the queue. A test
    // that counts messages clears it first.
    std::vector<QMSG> messages;
    MRESULT createResult = 0;
};

// Shared by every window of the class, since RecordingProc has no other place to keep state. SetUp
// replaces it whole, so neither messages nor a refusing createResult reach the next test.
static ProcRecord record;

// Posted by the procedure after each WM_PAINT it handled, sent or queued.
constexpr ULONG WM_PAINTED = WM_USER + 9;

// Records before it answers, so a WM_CREATE that is then refused is recorded too.
static MRESULT RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    record.messages.push_back(QMSG{hwnd, msg, mp1, mp2, 0, POINTL{0, 0}, 0});
    if (msg == WM_CREATE) return record.createResult;
    // The sum shows that both parameters and the result make the trip: 40 and 2 must come back as
    // 42.
    if (msg == WM_USER) return mp1 + mp2;
    // Posted rather than sent, so that it passes through the queue, where GetUntil can see it even
    // if the WM_PAINT itself was sent straight to the procedure.
    if (msg == WM_PAINT) WinPostMsg(hwnd, WM_PAINTED, 0, 0);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Neither hook looks at its message. The tests need two functions only so that a release can name
// the wrong one.
static BOOL CountingHook(HAB, QMSG*, ULONG) { return FALSE; }
static BOOL OtherHook(HAB, QMSG*, ULONG) { return FALSE; }

// A screen size of its own, so that no value below can come from a default.
class PlatformApiTest : public XvfbTest {
protected:
    // NULLHANDLE until WinInitialize succeeds; TearDown takes it as the sign that there is
    // something to release.
    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;

    PlatformApiTest() {
        // Set in the constructor because GoogleTest runs it before SetUp.
        screenWidth = 800;
        screenHeight = 600;
    }

    void SetUp() override {
        XvfbTest::SetUp();
        record = ProcRecord{};
        // The platform runs in this process and finds its server through the environment. The 1
        // overwrites a DISPLAY inherited from the shell; server.name is read only after the base
        // class's SetUp.
        setenv("DISPLAY", server.name.c_str(), 1);
    }

    void TearDown() override {
        if (hab != NULLHANDLE) {
            // The queue goes before its anchor block, and both before the base class's TearDown.
            // hmq may still be NULLHANDLE here, as in the screen size test, which makes no queue.
            WinDestroyMsgQueue(hmq);
            WinTerminate(hab);
        }
        XvfbTest::TearDown();
    }

    // The anchor block, the queue and a frame with a border at x 10, y 20 (from
    // the bottom), 60 by 40, not shown.
    void CreateWindow(ULONG classStyle = 0) {
        // A failed ASSERT leaves only this helper, not the test that called it. The handles are
        // stored in the fixture as they are made, so TearDown can release what exists.
        hab = WinInitialize(0);
        ASSERT_NE(hab, NULLHANDLE);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, NULLHANDLE);
        ASSERT_TRUE(WinRegisterClass(hab, "apitest", RecordingProc, classStyle, 0));
        ULONG flags = FCF_BORDER;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "apitest", "Api", 0, NULLHANDLE, 0,
                                   &client);
        ASSERT_NE(frame, NULLHANDLE);
        ASSERT_NE(client, NULLHANDLE);
        ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 10, 20, 60, 40, SWP_SIZE | SWP_MOVE));
    }

    // Gets messages until one for `msg` comes, dispatching the others; a
    // watchdog timer stops the wait if it never comes.
    QMSG GetUntil(ULONG msg) {
        // Must differ from the timer ids the tests start themselves (1 and 5), or GetUntil would
        // take a test's timer for its own.
        constexpr ULONG kWatchdog = 99;
        WinStartTimer(hab, client, kWatchdog, 5000);
        QMSG qmsg{};
        // WM_QUIT ends the loop as well, and is then what the caller gets back, with no failure
        // recorded here.
        while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
            // The awaited message is returned without being dispatched. A WM_PAINT therefore never
            // reaches RecordingProc, and the update region is still there for the caller's
            // WinBeginPaint.
            if (qmsg.msg == msg) break;
            if (qmsg.msg == WM_TIMER && qmsg.mp1 == kWatchdog) {
                ADD_FAILURE() << "no message 0x" << std::hex << msg << " came";
                break;
            }
            WinDispatchMsg(hab, &qmsg);
        }
        // Left running, the watchdog could fire during a later wait and end it early.
        WinStopTimer(hab, client, kWatchdog);
        return qmsg;
    }
};

// Braced RECTLs in the tests are in the order left, bottom, right, top.
static bool SameRect(const RECTL& a, const RECTL& b) {
    return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight && a.yTop == b.yTop;
}

TEST_F(PlatformApiTest, ScreenSizeIsKnownBeforeInitializeAndZeroWithoutADisplay) {
    unsetenv("DISPLAY");
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 0);
    EXPECT_EQ(WinInitialize(0), NULLHANDLE);
    setenv("DISPLAY", server.name.c_str(), 1);

    // No anchor block exists yet, and the failure without a display must not stick: the same
    // question now gets the real size.
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 800);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 600);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, 999), 0);
    hab = WinInitialize(0);
    ASSERT_NE(hab, NULLHANDLE);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 600);
    EXPECT_EQ(WinInitialize(0), NULLHANDLE) << "a second anchor block for the thread";
}

TEST_F(PlatformApiTest, CreationSendsWmCreateAndCanBeRefused) {
    CreateWindow();
    ASSERT_FALSE(record.messages.empty());
    // No message has been fetched yet, so WM_CREATE was sent from within WinCreateStdWindow, ahead
    // of anything else.
    EXPECT_EQ(record.messages[0].msg, WM_CREATE);
    EXPECT_EQ(record.messages[0].hwnd, client);
    EXPECT_EQ(WinQueryAnchorBlock(client), hab);

    // Starts as a value other than NULLHANDLE, so the check below shows that the failed call
    // cleared it.
    HWND other = 1;
    ULONG flags = FCF_BORDER;
    EXPECT_EQ(
        WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "unregistered", "", 0, NULLHANDLE, 0, &other),
        NULLHANDLE);
    EXPECT_EQ(other, NULLHANDLE);
    // A nonzero answer to WM_CREATE refuses the window, though the class is registered.
    record.createResult = TRUE;
    other = 1;
    EXPECT_EQ(WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "apitest", "", 0, NULLHANDLE, 0, &other),
              NULLHANDLE);
    EXPECT_EQ(other, NULLHANDLE);
}

TEST_F(PlatformApiTest, WindowRectsAreTheFrameAndItsInside) {
    CreateWindow();
    RECTL rect{};
    ASSERT_TRUE(WinQueryWindowRect(frame, &rect));
    // In the window's own coordinates: the position 10, 20 does not appear.
    EXPECT_TRUE(SameRect(rect, RECTL{0, 0, 60, 40}));
    ASSERT_TRUE(WinQueryWindowRect(client, &rect));
    // The border takes one pixel on each side: 60 - 2 = 58 and 40 - 2 = 38.
    EXPECT_TRUE(SameRect(rect, RECTL{0, 0, 58, 38}));
    // A new height keeps the bottom edge: only a move changes where it is.
    ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 0, 0, 30, 10, SWP_SIZE));
    ASSERT_TRUE(WinQueryWindowRect(client, &rect));
    EXPECT_TRUE(SameRect(rect, RECTL{0, 0, 28, 8}));
    EXPECT_FALSE(WinQueryWindowRect(frame + 100, &rect));
}

TEST_F(PlatformApiTest, QueueDeliversInOrderAndEndsOnQuit) {
    CreateWindow();
    EXPECT_TRUE(WinPostMsg(client, WM_USER + 1, 1, 2));
    EXPECT_TRUE(WinPostMsg(client, WM_USER + 2, 3, 4));
    EXPECT_TRUE(WinPostMsg(client, WM_QUIT, 0, 0));
    EXPECT_FALSE(WinPostMsg(frame + 100, WM_USER, 0, 0)) << "an unknown window";
    // Runs the procedure at once, although three posted messages are waiting, and leaves those in
    // place for the calls below.
    EXPECT_EQ(WinSendMsg(client, WM_USER, 40, 2), 42u);

    QMSG qmsg{};
    ASSERT_TRUE(WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0));
    EXPECT_EQ(qmsg.msg, WM_USER + 1);
    EXPECT_EQ(qmsg.mp1, 1u);
    ASSERT_TRUE(WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0));
    EXPECT_EQ(qmsg.msg, WM_USER + 2);
    EXPECT_EQ(qmsg.mp2, 4u);
    // FALSE marks the end of the loop, yet the structure is still filled in with WM_QUIT.
    EXPECT_FALSE(WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0));
    EXPECT_EQ(qmsg.msg, WM_QUIT);
}

TEST_F(PlatformApiTest, TimerCallsFailForWrongArguments) {
    CreateWindow();
    EXPECT_EQ(WinStartTimer(hab + 1, client, 1, 100), 0u) << "a foreign anchor block";
    EXPECT_EQ(WinStartTimer(hab, frame + 100, 1, 100), 0u) << "an unknown window";
    // The call returns the timer's id and uses 0 for failure, so 0 cannot serve as an id.
    EXPECT_EQ(WinStartTimer(hab, client, 0, 100), 0u) << "timer id 0";
    EXPECT_FALSE(WinStopTimer(hab, client, 1)) << "a timer never started";
    // 4294967295 ms is about 49.7 days and does not fit a signed 32-bit integer; it must be
    // accepted all the same.
    EXPECT_EQ(WinStartTimer(hab, client, 1, 0xFFFFFFFFu), 1u) << "the longest period";
    EXPECT_TRUE(WinStopTimer(hab, client, 1));
    EXPECT_FALSE(WinStopTimer(hab, client, 1)) << "stopped twice";
}

TEST_F(PlatformApiTest, TimerPostsWmTimerWithItsId) {
    CreateWindow();
    ASSERT_EQ(WinStartTimer(hab, client, 5, 50), 5u);
    // GetUntil checks the awaited message before its watchdog, so here a watchdog tick would be
    // returned as well; the mp1 check below would then see 99 instead of 5.
    const QMSG qmsg = GetUntil(WM_TIMER);
    EXPECT_EQ(qmsg.hwnd, client);
    EXPECT_EQ(qmsg.mp1, 5u);
}

TEST_F(PlatformApiTest, HookReleaseMustMatchItsInstallation) {
    CreateWindow();
    EXPECT_FALSE(WinSetHook(hab, hmq, HK_INPUT, CountingHook, 7)) << "a single queue";
    EXPECT_FALSE(WinSetHook(hab, NULLHANDLE, HK_INPUT + 1, CountingHook, 7)) << "another type";
    EXPECT_FALSE(WinReleaseHook(hab, NULLHANDLE, HK_INPUT, CountingHook, 7)) << "never set";
    ASSERT_TRUE(WinSetHook(hab, NULLHANDLE, HK_INPUT, CountingHook, 7));
    // This and the next call each get one argument wrong, the function and then the last number.
    // Both must leave the hook installed, as the matching release after them shows.
    EXPECT_FALSE(WinReleaseHook(hab, NULLHANDLE, HK_INPUT, OtherHook, 7));
    EXPECT_FALSE(WinReleaseHook(hab, NULLHANDLE, HK_INPUT, CountingHook, 8));
    EXPECT_TRUE(WinReleaseHook(hab, NULLHANDLE, HK_INPUT, CountingHook, 7));
    EXPECT_FALSE(WinReleaseHook(hab, NULLHANDLE, HK_INPUT, CountingHook, 7)) << "released twice";
}

// Two invalidated strips: the update rectangle is their bounds in window
// coordinates (bottom-left origin), and WinEndPaint validates.
TEST_F(PlatformApiTest, BeginPaintGivesTheBoundsOfWhatWasInvalidated) {
    CreateWindow();
    ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW));
    // Comes back undispatched, so the first paint is still open to the WinBeginPaint below.
    GetUntil(WM_PAINT);  // the first exposure
    HPS hps = WinBeginPaint(client, NULLHANDLE, nullptr);
    ASSERT_NE(hps, NULLHANDLE);
    EXPECT_EQ(WinBeginPaint(client, NULLHANDLE, nullptr), NULLHANDLE) << "a paint in progress";
    ASSERT_TRUE(WinEndPaint(hps));
    EXPECT_FALSE(WinEndPaint(hps)) << "ended twice";

    const RECTL low{2, 1, 12, 5};
    const RECTL high{20, 30, 25, 38};
    ASSERT_TRUE(WinInvalidateRect(client, &low, FALSE));
    ASSERT_TRUE(WinInvalidateRect(client, &high, FALSE));
    const QMSG qmsg = GetUntil(WM_PAINT);
    EXPECT_EQ(qmsg.hwnd, client);
    RECTL update{};
    hps = WinBeginPaint(client, NULLHANDLE, &update);
    ASSERT_NE(hps, NULLHANDLE);
    // Left is min(2, 20), bottom min(1, 30), right max(12, 25), top max(5, 38). Counted from the
    // top of the 38 high client, the strips cover rows 33 to 37 and 0 to 8, so bounds left
    // unflipped would run from 0 to 37 instead of 1 to 38.
    EXPECT_TRUE(SameRect(update, RECTL{2, 1, 25, 38}))
        << update.xLeft << " " << update.yBottom << " " << update.xRight << " " << update.yTop;
    const RECTL all{0, 0, 58, 38};
    EXPECT_TRUE(WinFillRect(hps, &all, CLR_GREEN));
    EXPECT_FALSE(WinFillRect(hps, &all, 12345)) << "an unknown colour";
    EXPECT_FALSE(WinFillRect(hps + 1, &all, CLR_RED)) << "an unknown presentation space";
    ASSERT_TRUE(WinEndPaint(hps));
    // The handle was good two calls ago; ending the paint must make it unknown.
    EXPECT_FALSE(WinFillRect(hps, &all, CLR_RED)) << "after the paint ended";

    // Validated: the next paint has nothing to do.
    hps = WinBeginPaint(client, NULLHANDLE, &update);
    EXPECT_TRUE(SameRect(update, RECTL{0, 0, 0, 0}));
    WinEndPaint(hps);

    // The default answer to WM_PAINT validates too.
    ASSERT_TRUE(WinInvalidateRect(client, &low, FALSE));
    WinDefWindowProc(client, WM_PAINT, 0, 0);
    hps = WinBeginPaint(client, NULLHANDLE, &update);
    EXPECT_TRUE(SameRect(update, RECTL{0, 0, 0, 0}));
    WinEndPaint(hps);
}

TEST_F(PlatformApiTest, SyncPaintClassPaintsDuringTheInvalidation) {
    CreateWindow(CS_SYNCPAINT);
    ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW));
    // Waits for WM_PAINTED, not WM_PAINT, because a paint sent directly to the procedure never
    // shows up in the queue.
    GetUntil(WM_PAINTED);
    record.messages.clear();
    const RECTL strip{0, 0, 58, 3};
    ASSERT_TRUE(WinInvalidateRect(client, &strip, FALSE));
    // No message was fetched since the clear, so this WM_PAINT was sent inside WinInvalidateRect.
    // The WM_PAINTED it posted is still queued and not recorded.
    ASSERT_EQ(record.messages.size(), 1u);
    EXPECT_EQ(record.messages[0].msg, WM_PAINT);
}

TEST_F(PlatformApiTest, CallsAfterTheServerWentAwayAreHarmless) {
    CreateWindow();
    // A hook and a running timer are in place so that the loss of the connection meets both.
    ASSERT_TRUE(WinSetHook(hab, NULLHANDLE, HK_INPUT, CountingHook, 7));
    ASSERT_EQ(WinStartTimer(hab, client, 1, 30), 1u);
    DisconnectDisplay(&display);
    StopXvfb(&server);
    QMSG qmsg{};
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
    // The lost connection ends the message loop as an ordinary WM_QUIT would, after whatever timer
    // messages came first.
    EXPECT_EQ(qmsg.msg, WM_QUIT);
    // The end is lasting: another call returns FALSE again instead of waiting for messages that
    // cannot come.
    EXPECT_FALSE(WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0));
    EXPECT_TRUE(WinReleaseHook(hab, NULLHANDLE, HK_INPUT, CountingHook, 7));
    const RECTL all{0, 0, 58, 38};
    // Marking a region and releasing a hook still succeed, while painting and resizing report
    // failure. Destroying the frame must work too, as cleanup happens after the loss.
    EXPECT_TRUE(WinInvalidateRect(client, &all, FALSE));
    EXPECT_EQ(WinBeginPaint(client, NULLHANDLE, nullptr), NULLHANDLE);
    EXPECT_TRUE(WinSetWindowPos(frame, HWND_TOP, 1, 1, 5, 5, SWP_SIZE) == FALSE);
    EXPECT_TRUE(WinDestroyWindow(frame));
}
