// Tests of the meter window procedure against the recording platform fake.
#include "meter_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "busyhook.h"
#include "fake_pm.h"
#include "meter.h"
#include "placement.h"
#include "settings.h"
#include "startup.h"  // for hab

namespace {

using Calls = std::vector<std::string>;

// The expected call strings below spell this handle as 0x301. The frame is a different window,
// 0x300, and shows up only in the WinSetWindowPos strings of the last test.
constexpr HWND kClient = 0x301;
// It differs from 0 and TRUE, the results the procedure gives for messages it handles itself, so a
// result of 0x77 shows that the message was passed on.
constexpr MRESULT kDefaultResult = 0x77;  // what the fake's WinDefWindowProc returns here
// Edges run left, bottom, right, top, so the bar grows along x from 0 to 234 and spans 0 to 10
// across.
constexpr RECTL HORIZONTAL_CLIENT{0, 0, 234, 10};

// The calls recorded since the first `mark` ones.
Calls CallsSince(size_t mark) {
    // The mark must come from fake::Calls().size() with no fake::Reset() in between, or it may
    // point past the end of the list. The result is a copy, so calls recorded later do not alter
    // it.
    const Calls& calls = fake::Calls();
    return Calls(calls.begin() + static_cast<ptrdiff_t>(mark), calls.end());
}

// The flags fill the low half of the first parameter. A released arrow key, KC_VIRTUALKEY |
// KC_KEYUP, is recorded as 0x42.
MPARAM KeyFlags(USHORT flags) { return MPFROM2SHORT(flags, 0); }
// The character goes in the low half and the virtual key in the high half, so VK_UP with no
// character is recorded as 0x160000 and 'q' alone as 0x71.
MPARAM KeyCodes(USHORT character, USHORT virtualKey) { return MPFROM2SHORT(character, virtualKey); }

// Calls the window procedure directly and reads its effects from the globals and from the fake's
// ordered call list. Those globals outlive a test, hence the full reset before each one.
class MeterWindow : public testing::Test {
protected:
    void SetUp() override { StartFresh(); }
    // Also covers a test that stops at a failed ASSERT between BusyBarInit and its own
    // BusyBarKill, which would otherwise leave the input hook installed for the next test.
    void TearDown() override { BusyBarKill(); }

    // Default settings, an empty meter, a running timer and no counted input;
    // called again by table tests before each case.
    static void StartFresh() {
        // Must come before the other fake settings, since it also puts back canned results: the
        // vertical case that follows horizontal ones in the failed fill test relies on getting the
        // 10 by 234 rectangle again.
        fake::Reset();
        // WinSendMsg in the fake runs this procedure at once, which is why an arrow key's send is
        // followed in the list by the calls of the step itself. A posted message is only recorded.
        fake::SetWindowProc(MeterWindowProc);
        fake::results.defWindowProc = kDefaultResult;
        settings = MeterSettings{};
        meterValue = 0;
        hab = 0x100;
        // Stands in for a successful WM_CREATE, so tests can send WM_TIMER straight away. The
        // procedure compares the timer message's id with this variable.
        timerId = kMeterTimerId;
        // A count left from an earlier case would make an idle period end in a step up instead of
        // a step down.
        BusyBarClearCount();
    }

    // A horizontal meter in a window 234 wide and 10 high.
    static void MakeHorizontal() {
        // Call this after StartFresh, which would undo all three assignments.
        settings.horizontal = true;
        fake::results.windowRect = HORIZONTAL_CLIENT;
        // Painting works from the client rectangle and the update rectangle together, so both have
        // to describe the same horizontal window.
        fake::results.updateRect = HORIZONTAL_CLIENT;
    }

    static MRESULT Send(ULONG msg, MPARAM mp1 = 0, MPARAM mp2 = 0) {
        return MeterWindowProc(kClient, msg, mp1, mp2);
    }
};

// Every message the procedure handles, and a few it passes on unchanged.
struct MessageCase {
    const char* name;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    MRESULT result;
    // The whole list in order, compared exactly: an extra, missing or swapped call fails the case,
    // and an empty list means the platform was not called at all.
    Calls calls;
    // Exact text expected on stderr; empty means the message must write nothing.
    std::string diagnostics;
};

TEST_F(MeterWindow, HandlesItsMessagesAndPassesOnTheRest) {
    // In the strings 0x1001 is the step up and 0x1002 the step down, so WM_USER + 3 is the first
    // private number left over. The step up goes from 0 to 4, whose bar end is 4 * 234 / 180 = 5,
    // hence the strip from 0 to 5.
    const MessageCase cases[] = {
        {"create starts the timer",
         WM_CREATE,
         0,
         0,
         0,
         {"WinStartTimer(0x100, 0x301, 1, 4000)"},
         ""},
        {"own timer, no input", WM_TIMER, 1, 0, 0, {"WinPostMsg(0x301, 0x1002, 0x0, 0x0)"}, ""},
        {"own timer id in the low half only",
         WM_TIMER,
         0x50001,
         0,
         0,
         {"WinPostMsg(0x301, 0x1002, 0x0, 0x0)"},
         ""},
        {"another timer",
         WM_TIMER,
         2,
         0,
         kDefaultResult,
         {"WinDefWindowProc(0x301, 0x24, 0x2, 0x0)"},
         ""},
        {"step up repaints the strip",
         WM_METER_UP,
         5,
         6,
         0,
         {"WinQueryWindowRect(0x301)", "WinInvalidateRect(0x301, {0,0,10,5}, 0)"},
         ""},
        {"step down at the floor", WM_METER_DOWN, 0, 0, 0, {}, ""},
        {"paint",
         WM_PAINT,
         0,
         0,
         0,
         {"WinQueryWindowRect(0x301)", "WinBeginPaint(0x301, 0x0)",
          "WinFillRect(0x400, {0,-1,10,234}, 0)", "WinEndPaint(0x400)"},
         ""},
        {"erase background",
         WM_ERASEBACKGROUND,
         0,
         0,
         TRUE,
         {},
         "Asked for background to be erased\n"},
        {"close",
         WM_CLOSE,
         0,
         0,
         0,
         {"WinStopTimer(0x100, 0x301, 1)", "WinPostMsg(0x301, 0x2a, 0x0, 0x0)"},
         ""},
        {"arrow key release",
         WM_CHAR,
         KeyFlags(KC_VIRTUALKEY | KC_KEYUP),
         KeyCodes(0, VK_UP),
         kDefaultResult,
         {"WinDefWindowProc(0x301, 0x7a, 0x42, 0x160000)"},
         ""},
        {"other character",
         WM_CHAR,
         KeyFlags(KC_CHAR),
         KeyCodes('a', 0),
         kDefaultResult,
         {"WinDefWindowProc(0x301, 0x7a, 0x1, 0x61)"},
         ""},
        {"mouse move",
         WM_MOUSEMOVE,
         0x50006,
         0x1,
         kDefaultResult,
         {"WinDefWindowProc(0x301, 0x70, 0x50006, 0x1)"},
         ""},
        {"button down",
         WM_BUTTON1DOWN,
         0x20003,
         0,
         kDefaultResult,
         {"WinDefWindowProc(0x301, 0x71, 0x20003, 0x0)"},
         ""},
        {"unknown private message",
         WM_USER + 3,
         7,
         8,
         kDefaultResult,
         {"WinDefWindowProc(0x301, 0x1003, 0x7, 0x8)"},
         ""},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartFresh();
        // GoogleTest allows one stderr capture at a time, so each one started here has to be ended
        // by GetCapturedStderr before the next case begins.
        testing::internal::CaptureStderr();
        const MRESULT result = Send(c.msg, c.mp1, c.mp2);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.diagnostics);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(fake::Calls(), c.calls);
    }
}

// Regression: a period beyond what the timer holds wrapped round, so that -c 4294968 (about 50
// days) gave 0.704 s.
TEST_F(MeterWindow, CreateHoldsALongPeriodAtTheLongestTheTimerTakes) {
    // The limit is 4294967295 ms. 4294967 s is 4294967000 ms and still fits; 4294968 s is
    // 4294968000 ms and is held at the limit. 8589935 s would wrap twice, to 408 ms. Zero stays
    // zero, while a negative period counts as the longest, not the shortest.
    const struct {
        int32_t checkSeconds;
        const char* call;
    } cases[] = {
        {4, "WinStartTimer(0x100, 0x301, 1, 4000)"},
        {0, "WinStartTimer(0x100, 0x301, 1, 0)"},
        {4294967, "WinStartTimer(0x100, 0x301, 1, 4294967000)"},
        {4294968, "WinStartTimer(0x100, 0x301, 1, 4294967295)"},
        {8589935, "WinStartTimer(0x100, 0x301, 1, 4294967295)"},
        {2147483647, "WinStartTimer(0x100, 0x301, 1, 4294967295)"},
        {-1, "WinStartTimer(0x100, 0x301, 1, 4294967295)"},
        {-2147483647 - 1, "WinStartTimer(0x100, 0x301, 1, 4294967295)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checkSeconds);
        StartFresh();
        settings.checkSeconds = c.checkSeconds;
        EXPECT_EQ(Send(WM_CREATE), 0u);
        EXPECT_EQ(fake::Calls(), Calls{c.call});
    }
}

TEST_F(MeterWindow, FailedTimerLeavesTheMeterStill) {
    // Zero is how WinStartTimer reports failure.
    fake::results.startTimer = 0;
    Send(WM_CREATE);
    // The result of the start replaces the id StartFresh had set, so a failed start leaves no id
    // that the timer message below could match.
    EXPECT_EQ(timerId, 0u);
    // Leaves the WinStartTimer call of WM_CREATE out of the comparison.
    const size_t mark = fake::Calls().size();
    EXPECT_EQ(Send(WM_TIMER, kMeterTimerId), kDefaultResult);
    EXPECT_EQ(CallsSince(mark), Calls{"WinDefWindowProc(0x301, 0x24, 0x1, 0x0)"});
}

TEST_F(MeterWindow, PeriodEndStepsByWhetherInputWasCounted) {
    const struct {
        const char* name;
        // Only whether anything was counted matters, not how much: a press and a release together
        // still lead to a single step up.
        std::vector<ULONG> input;  // messages passed through the input hook
        const char* post;
    } cases[] = {
        {"idle", {}, "WinPostMsg(0x301, 0x1002, 0x0, 0x0)"},
        {"key press and release", {WM_CHAR, WM_CHAR}, "WinPostMsg(0x301, 0x1001, 0x0, 0x0)"},
        {"one button press", {WM_BUTTON1DOWN}, "WinPostMsg(0x301, 0x1001, 0x0, 0x0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartFresh();
        ASSERT_EQ(BusyBarInit(kClient), TRUE);
        // Input is fed to the hook the way the system would do it, so the case covers the path
        // from the hook's count to the timer's decision.
        const PFNINPUTHOOK hook = fake::InstalledHook();
        ASSERT_NE(hook, nullptr);
        for (ULONG msg : c.input) {
            QMSG qmsg{kClient, msg, 0, 0, 0, {0, 0}, 0};
            hook(hab, &qmsg, 0);
        }
        // Taken after the hook is installed, so that the calls made by BusyBarInit are not
        // compared.
        const size_t mark = fake::Calls().size();
        EXPECT_EQ(Send(WM_TIMER, kMeterTimerId), 0u);
        EXPECT_EQ(CallsSince(mark), Calls{c.post});
        EXPECT_EQ(BusyBarGetCount(), 0u) << "a busy period's count is cleared";
        EXPECT_EQ(meterValue, 0) << "the step is posted, not made at once";
        // Each case installs its own hook, so this one goes before the next StartFresh resets the
        // fake.
        BusyBarKill();
    }
}

TEST_F(MeterWindow, StepThatChangesNothingRepaintsNothing) {
    const struct {
        const char* name;
        int32_t value;
        int32_t upStep;
        ULONG msg;
    } cases[] = {
        {"down at the floor", 0, 4, WM_METER_DOWN},
        {"up at the top", 180, 4, WM_METER_UP},
        {"up by nothing", 50, 0, WM_METER_UP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartFresh();
        // With the tone switched on, a beep for merely staying at the top would appear in the call
        // list and fail the case.
        settings.beepAtTop = true;
        settings.upStep = c.upStep;
        meterValue = c.value;
        EXPECT_EQ(Send(c.msg), 0u);
        // Not even WinQueryWindowRect may appear: the procedure finds out that nothing changed
        // before it asks for the window's size.
        EXPECT_EQ(fake::Calls(), Calls{});
        EXPECT_EQ(meterValue, c.value);
    }
}

// Arrow keys step the meter at once along its own axis and are handled in
// either orientation; a key that moves nothing is still not passed on.
TEST_F(MeterWindow, ArrowKeysFollowTheOrientation) {
    // The bar ends at 130 for 100 and at 135 for 104, both yellow, so a step up repaints 130 to
    // 135. A step down reaches 88, which is green, so the strip runs from 0 to 131, one past the
    // old end.
    const struct {
        const char* name;
        bool horizontal;
        USHORT virtualKey;
        USHORT flags;
        int32_t value;  // from 100
        Calls calls;
    } cases[] = {
        {"vertical up",
         false,
         VK_UP,
         KC_VIRTUALKEY,
         104,
         {"WinSendMsg(0x301, 0x1001, 0x0, 0x0)", "WinQueryWindowRect(0x301)",
          "WinInvalidateRect(0x301, {0,130,10,135}, 0)"}},
        {"vertical up, auto-repeat",
         false,
         VK_UP,
         KC_VIRTUALKEY | KC_PREVDOWN | KC_SCANCODE,
         104,
         {"WinSendMsg(0x301, 0x1001, 0x0, 0x0)", "WinQueryWindowRect(0x301)",
          "WinInvalidateRect(0x301, {0,130,10,135}, 0)"}},
        {"vertical down",
         false,
         VK_DOWN,
         KC_VIRTUALKEY,
         88,
         {"WinSendMsg(0x301, 0x1002, 0x0, 0x0)", "WinQueryWindowRect(0x301)",
          "WinInvalidateRect(0x301, {0,0,10,131}, 0)"}},
        {"vertical right", false, VK_RIGHT, KC_VIRTUALKEY, 100, {}},
        {"vertical left", false, VK_LEFT, KC_VIRTUALKEY, 100, {}},
        {"horizontal right",
         true,
         VK_RIGHT,
         KC_VIRTUALKEY,
         104,
         {"WinSendMsg(0x301, 0x1001, 0x0, 0x0)", "WinQueryWindowRect(0x301)",
          "WinInvalidateRect(0x301, {130,0,135,10}, 0)"}},
        {"horizontal left",
         true,
         VK_LEFT,
         KC_VIRTUALKEY,
         88,
         {"WinSendMsg(0x301, 0x1002, 0x0, 0x0)", "WinQueryWindowRect(0x301)",
          "WinInvalidateRect(0x301, {0,0,131,10}, 0)"}},
        {"horizontal up", true, VK_UP, KC_VIRTUALKEY, 100, {}},
        {"horizontal down", true, VK_DOWN, KC_VIRTUALKEY, 100, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartFresh();
        if (c.horizontal) MakeHorizontal();
        // Chosen so that one step up stays within the yellow band and one step down leaves it,
        // which exercises both kinds of repaint strip.
        meterValue = 100;
        EXPECT_EQ(Send(WM_CHAR, KeyFlags(c.flags), KeyCodes(0, c.virtualKey)), 0u);
        EXPECT_EQ(meterValue, c.value);
        EXPECT_EQ(fake::Calls(), c.calls);
    }
}

TEST_F(MeterWindow, QuitKeyClosesOnKeyDownOnly) {
    // This is WM_CLOSE, posted and not sent. The fake does not deliver it, so the WinStopTimer
    // call that handling it would make is absent from these lists.
    const char* const close = "WinPostMsg(0x301, 0x29, 0x0, 0x0)";
    const struct {
        const char* name;
        // KC_CHAR must be set and KC_KEYUP clear for the key to close the meter. Shift and
        // auto-repeat make no difference.
        USHORT flags;
        USHORT character;
        USHORT virtualKey;
        MRESULT result;
        Calls calls;
    } cases[] = {
        {"q", KC_CHAR, 'q', 0, 0, {close}},
        {"Q with shift", KC_CHAR | KC_SHIFT | KC_SCANCODE, 'Q', 0, 0, {close}},
        {"q repeated", KC_CHAR | KC_PREVDOWN, 'q', 0, 0, {close}},
        {"q released",
         KC_CHAR | KC_KEYUP,
         'q',
         0,
         kDefaultResult,
         {"WinDefWindowProc(0x301, 0x7a, 0x41, 0x71)"}},
        {"Q released",
         KC_CHAR | KC_KEYUP | KC_SHIFT,
         'Q',
         0,
         kDefaultResult,
         {"WinDefWindowProc(0x301, 0x7a, 0x49, 0x51)"}},
        {"q without a character",
         KC_SCANCODE,
         'q',
         0,
         kDefaultResult,
         {"WinDefWindowProc(0x301, 0x7a, 0x4, 0x71)"}},
        {"another letter",
         KC_CHAR,
         'w',
         0,
         kDefaultResult,
         {"WinDefWindowProc(0x301, 0x7a, 0x1, 0x77)"}},
        {"q with an arrow key steps first",
         KC_CHAR | KC_VIRTUALKEY,
         'q',
         VK_UP,
         0,
         {"WinSendMsg(0x301, 0x1001, 0x0, 0x0)", "WinQueryWindowRect(0x301)",
          "WinInvalidateRect(0x301, {0,0,10,5}, 0)", close}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartFresh();
        // In the last case one message does both jobs: the arrow's step is sent and has
        // invalidated its strip before the close is posted.
        EXPECT_EQ(Send(WM_CHAR, KeyFlags(c.flags), KeyCodes(c.character, c.virtualKey)), c.result);
        EXPECT_EQ(fake::Calls(), c.calls);
    }
}

TEST_F(MeterWindow, FailedBeginPaintBeepsAndEndsNoPaint) {
    fake::results.beginPaint = NULLHANDLE;
    EXPECT_EQ(Send(WM_PAINT), 0u);
    // Without a presentation space there is nothing to fill or release, so neither WinFillRect nor
    // WinEndPaint may follow the tone.
    EXPECT_EQ(fake::Calls(), (Calls{"WinQueryWindowRect(0x301)", "WinBeginPaint(0x301, 0x0)",
                                    "DosBeep(600, 50)"}));
}

// A horizontal meter sounds a tone right after each failed fill, one for the
// bar and another for the background; a vertical meter does not look.
TEST_F(MeterWindow, FailedFillsSoundTonesOnAHorizontalMeter) {
    // Bar ends follow value * 234 / 180: 100 gives 130, 160 gives 208 and 10 gives 13. At 0 there
    // is no bar, so the single fill is the background, starting at -1, and its failure sounds the
    // background's tone.
    const struct {
        const char* name;
        bool horizontal;
        int32_t value;
        // Results handed out in order, one for each fill; fills beyond the list succeed. The case
        // with {2} relies on that, and shows that the result is compared with TRUE itself, not
        // just with zero.
        std::vector<BOOL> fills;
        Calls calls;
    } cases[] = {
        {"horizontal, both fail",
         true,
         100,
         {FALSE, FALSE},
         {"WinFillRect(0x400, {0,0,130,10}, 6)", "DosBeep(1200, 50)",
          "WinFillRect(0x400, {130,0,234,10}, 0)", "DosBeep(1300, 100)", "WinEndPaint(0x400)"}},
        {"horizontal, bar fails",
         true,
         160,
         {FALSE, TRUE},
         {"WinFillRect(0x400, {0,0,208,10}, 2)", "DosBeep(1200, 50)",
          "WinFillRect(0x400, {208,0,234,10}, 0)", "WinEndPaint(0x400)"}},
        {"horizontal, background fails",
         true,
         100,
         {TRUE, FALSE},
         {"WinFillRect(0x400, {0,0,130,10}, 6)", "WinFillRect(0x400, {130,0,234,10}, 0)",
          "DosBeep(1300, 100)", "WinEndPaint(0x400)"}},
        {"horizontal, only a background fill, failing",
         true,
         0,
         {FALSE},
         {"WinFillRect(0x400, {-1,0,234,10}, 0)", "DosBeep(1300, 100)", "WinEndPaint(0x400)"}},
        {"horizontal, a result other than TRUE",
         true,
         10,
         {2},
         {"WinFillRect(0x400, {0,0,13,10}, 4)", "DosBeep(1200, 50)",
          "WinFillRect(0x400, {13,0,234,10}, 0)", "WinEndPaint(0x400)"}},
        {"vertical, both fail",
         false,
         100,
         {FALSE, FALSE},
         {"WinFillRect(0x400, {0,0,10,130}, 6)", "WinFillRect(0x400, {0,130,10,234}, 0)",
          "WinEndPaint(0x400)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartFresh();
        if (c.horizontal) MakeHorizontal();
        meterValue = c.value;
        fake::results.fillRect = c.fills;
        EXPECT_EQ(Send(WM_PAINT), 0u);
        // These two calls open every paint, so the cases list only what comes after them.
        Calls expected{"WinQueryWindowRect(0x301)", "WinBeginPaint(0x301, 0x0)"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(fake::Calls(), expected);
    }
}

}  // namespace

// A changed screen places the frame again from the offsets the command line gave, not from the
// place they gave on the old screen, and writes both placement lines again.
TEST_F(MeterWindow, ChangedScreenPlacesTheFrameAgainByTheSameOffsets) {
    // The first case gives x = 1280 - 10 - 0 = 1270. The second gives x = 1280 - 100 - 10 = 1170
    // and y = 1000 - 50 - 20 = 930, since y is the frame's bottom edge counted upwards.
    const struct {
        const char* name;
        // Decides which edge a plus y offset counts from: the bottom normally, the top in x style.
        // So {20, false} gives y = 930 in the third case, where without x style it would give 20.
        bool xStyleOffsets;
        // Width, height, x offset and whether it is a minus offset, then the same pair for y.
        WindowGeometry asked;
        std::string lines;
        std::string setWindowPos;
    } cases[] = {
        {"default, bottom right",
         false,
         {10, 234, 0, true, 0, false},
         "Window size is 1280 x 1000\nWindow to be created at: 1270, 0, of size 10 x 234\n",
         "WinSetWindowPos(0x300, 0x3, 1270, 0, 10, 234, 0x3)"},
        {"minus offsets from the top right",
         false,
         {100, 50, 10, true, 20, true},
         "Window size is 1280 x 1000\nWindow to be created at: 1170, 930, of size 100 x 50\n",
         "WinSetWindowPos(0x300, 0x3, 1170, 930, 100, 50, 0x3)"},
        {"x style, plus offsets from the top left",
         true,
         {100, 50, 10, false, 20, false},
         "Window size is 1280 x 1000\nWindow to be created at: 10, 930, of size 100 x 50\n",
         "WinSetWindowPos(0x300, 0x3, 10, 930, 100, 50, 0x3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartFresh();
        settings.xStyleOffsets = c.xStyleOffsets;
        // The offsets as asked for are kept apart from the computed place, because only they can
        // be applied to a screen of another size.
        askedGeometry = c.asked;
        // The place on the old screen, which must not be taken as offsets again.
        geometry = WindowGeometry{c.asked.width, c.asked.height, 914, false, 698, false};
        // The new size goes both into the fake and into the message's parameters, so the case
        // holds whichever of the two the procedure reads.
        fake::results.screenWidth = 1280;
        fake::results.screenHeight = 1000;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Send(WM_SYSVALUECHANGED, 1280, 1000), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.lines);
        // Only the calls that place the frame are compared, so other calls made while handling the
        // message do not affect this test. There must be exactly one, on 0x300.
        EXPECT_EQ(fake::CallsStartingWith("WinSetWindowPos"), Calls{c.setWindowPos});
    }
}
