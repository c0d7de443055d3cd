// The core's standard windows and their paint protocol, over a fake window system that records
// what it is asked to do: creation refused by WM_CREATE, the erase-background request, update
// regions and WM_PAINT (at once for CS_SYNCPAINT classes), presentation spaces clipped to what
// is to be painted, and destruction, also from inside a window procedure. Both real window
// systems share this code; here it runs without a display.
#include "core/std_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "core/backends.h"
#include "core/region.h"
#include "core/window_paint.h"
#include "core/window_system.h"
#include "pm.h"

namespace {

// What the fake window system and the client's procedure were asked, in order.
std::vector<std::string> events;

// What the fake answers and how many surfaces live. SetUp assigns a new one, so a fixture test
// starts connected, drawable and with a count of 0.
struct FakeState {
    bool connects = true;
    bool drawable = true;
    int surfaces = 0;  // alive
};
FakeState fake;

// Gives left,top-right,bottom in the top-left coordinates of surfaces: Box{2, 4, 6, 8} becomes
// "2,4-6,8". The expected event lists spell boxes this way.
std::string Describe(const Box& box) {
    return std::to_string(box.x0) + "," + std::to_string(box.y0) + "-" + std::to_string(box.x1) +
           "," + std::to_string(box.y1);
}

// The reason is written whether or not the connection succeeds; the text matters to the test that
// reads the message printed when no window system could be used.
bool Connect(const char** why) {
    *why = "the fake is away";
    return fake.connects;
}
bool Initialize() { return true; }
void Terminate() { events.push_back("terminate"); }
LONG ScreenValue(LONG) { return 0; }
bool Alive() { return true; }
int PollFd() { return -1; }
void Nothing() {}

int surfaceTag = 0;  // what each surface points to: the core only keeps the pointer

// Counts the surface so that TearDown can tell whether creations and destructions balance.
bool CreateSurface(StdWindow* window, ULONG, const char*, const char*) {
    events.push_back("create");
    window->surface = &surfaceTag;
    ++fake.surfaces;
    return true;
}

// Keeps the size and the shown state and ignores position and stacking, as no test here looks at
// them. Without SWP_SIZE the passed cx and cy must not touch the stored size.
bool PlaceSurface(StdWindow* window, HWND, LONG, LONG, LONG cx, LONG cy, ULONG flags) {
    if ((flags & SWP_SIZE) != 0) {
        window->width = cx;
        window->height = cy;
    }
    if ((flags & SWP_SHOW) != 0) window->shown = true;
    return true;
}

// The pointer is cleared here, so destroying the same surface twice records "destroy unknown" the
// second time. No expected list holds that text, and the count would also drop below zero, which
// TearDown reports.
void DestroySurface(StdWindow* window) {
    events.push_back(window->surface == &surfaceTag ? "destroy" : "destroy unknown");
    window->surface = nullptr;
    --fake.surfaces;
}

bool Drawable(const StdWindow&) { return fake.drawable; }

// An unknown colour is refused before anything is recorded. Otherwise the boxes of one call share
// a single event, so a fill that was clipped into several boxes still counts as one entry in the
// expected lists.
bool FillBoxes(StdWindow*, const Box* boxes, int count, LONG colour) {
    if (colour != CLR_BACKGROUND && colour != CLR_RED) return false;
    std::string line = colour == CLR_BACKGROUND ? "fill background" : "fill red";
    for (const Box& box : std::span(boxes, static_cast<size_t>(count))) {
        line += " " + Describe(box);
    }
    events.push_back(line);
    return true;
}

void PaintBorder(StdWindow*) { events.push_back("border"); }
void Present(StdWindow*) { events.push_back("present"); }

// Filled by position, so the order has to follow the members of WindowSystem. Two neighbouring
// entries share Nothing and would not show a swap.
const WindowSystem kFakeWindowSystem = {
    Connect,        Initialize, Terminate, ScreenValue,   Alive,
    PollFd,         Nothing,    Nothing,   CreateSurface, PlaceSurface,
    DestroySurface, Drawable,   FillBoxes, PaintBorder,   Present,
};
// The same fake is listed twice so that a failed choice has two reasons to report; the last test
// expects both in the message.
const WindowSystem* const kSystems[] = {&kFakeWindowSystem, &kFakeWindowSystem};

// What the client's procedure does.
struct ClientBehaviour {
    MRESULT create = 0;  // WM_CREATE's answer: nonzero refuses
    MRESULT erase = 0;   // WM_ERASEBACKGROUND's answer: TRUE has the frame erase
    // Has the procedure destroy its own frame while the frame is still waiting for the answer to
    // the erase request.
    bool destroyFrameOnErase = false;
    bool paintRed = true;  // WM_PAINT fills all it may in red
};
ClientBehaviour client;

// Records a message before acting on it, so whatever the action causes comes later in events. The
// answers come from client, which a test may change between calls.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            events.push_back("WM_CREATE");
            return client.create;
        case WM_ERASEBACKGROUND: {
            // mp2 carries the address of the rectangle, in window coordinates with the origin at
            // the bottom left. It is written bottom before top, so its numbers differ from those
            // of the fill events for the same area.
            const RECTL* bounds = reinterpret_cast<const RECTL*>(mp2);
            events.push_back("WM_ERASEBACKGROUND " + std::to_string(bounds->xLeft) + "," +
                             std::to_string(bounds->yBottom) + "-" +
                             std::to_string(bounds->xRight) + "," + std::to_string(bounds->yTop) +
                             (mp1 != 0 ? " with hps" : ""));
            // The frame goes before the answer is returned, so client.erase reaches a caller whose
            // window no longer exists.
            if (client.destroyFrameOnErase) WinDestroyWindow(WinQueryWindow(hwnd, QW_PARENT));
            return client.erase;
        }
        case WM_PAINT: {
            events.push_back("WM_PAINT");
            RECTL update{};
            const HPS hps = WinBeginPaint(hwnd, 0, &update);
            if (client.paintRed) {
                // Far larger than the 10 by 20 client on purpose: the recorded fill then shows
                // what the presentation space was clipped to, such as "fill red 2,4-6,8" after
                // that box was exposed.
                const RECTL all{0, 0, 1000, 1000};
                WinFillRect(hps, &all, CLR_RED);
            }
            WinEndPaint(hps);
            return 0;
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

// Defined here in place of the real list of back ends, so WinInitialize finds nothing but the fake
// and needs no display.
std::span<const WindowSystem* const> BackendWindowSystems() { return kSystems; }

std::span<const HookSource* const> BackendInputSources(bool) { return {}; }

bool BackendSessionIsWayland() { return false; }

// Gives a test an anchor block and a message queue, and takes them down in the reverse order.
// Windows may be left open: WinTerminate destroys them, after which the surface count must be back
// at 0.
class StdWindowTest : public ::testing::Test {
protected:
    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    HWND frame = NULLHANDLE;
    HWND clientWindow = NULLHANDLE;

    void SetUp() override {
        // These three are globals shared by the whole program, so leftovers of an earlier test
        // would otherwise leak into this one.
        events.clear();
        fake = FakeState{};
        client = ClientBehaviour{};
        hab = WinInitialize(0);
        ASSERT_NE(hab, NULLHANDLE);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, NULLHANDLE);
    }

    void TearDown() override {
        WinDestroyMsgQueue(hmq);
        // The handle is null when a test has already terminated the anchor block itself, or when
        // SetUp failed; GoogleTest runs TearDown in that case too.
        if (hab != NULLHANDLE) WinTerminate(hab);
        EXPECT_EQ(fake.surfaces, 0) << "a surface was left behind";
    }

    // A shown 12 by 22 frame (10 by 20 client with a border) of the class style given.
    void Create(ULONG classStyle, ULONG frameFlags = FCF_BORDER) {
        // A failed ASSERT leaves just this function, not the test that called it. That is why
        // callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(WinRegisterClass(hab, "meter", ClientProc, classStyle, 0));
        frame =
            WinCreateStdWindow(HWND_DESKTOP, 0, &frameFlags, "meter", "", 0, 0, 0, &clientWindow);
        ASSERT_NE(frame, NULLHANDLE);
        // The border takes one unit on each side, so 12 by 22 leaves a client of 12 - 2 = 10 by 22
        // - 2 = 20. The y coordinates in the expected lists are flipped against that 20.
        ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 0, 0, 12, 22, SWP_SIZE | SWP_SHOW));
        // Drops the events of creation and placing, so the expected lists start with what the test
        // itself causes.
        events.clear();
    }

    // Hands out the WM_PAINT that the queue would, and dispatches it; false when none waits.
    bool DispatchPaint() {
        QMSG qmsg{};
        if (!TakeWindowPaint(NULLHANDLE, &qmsg)) return false;
        EXPECT_EQ(qmsg.hwnd, clientWindow);
        EXPECT_EQ(qmsg.msg, WM_PAINT);
        WinDispatchMsg(hab, &qmsg);
        return true;
    }
};

TEST_F(StdWindowTest, AClientThatRefusesCreationLeavesNoWindow) {
    ASSERT_TRUE(WinRegisterClass(hab, "meter", ClientProc, 0, 0));
    client.create = 1;
    ULONG flags = FCF_BORDER;
    // Starts as something other than NULLHANDLE, so the check below proves that the failed call
    // overwrote it.
    HWND out = 77;
    EXPECT_EQ(WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "meter", "", 0, 0, 0, &out), NULLHANDLE);
    EXPECT_EQ(out, NULLHANDLE);
    // The surface exists before the client is asked, so a refusal has to give it back.
    EXPECT_EQ(events, (std::vector<std::string>{"create", "WM_CREATE", "destroy"}));
    // The handles it would have had are not windows.
    client.create = 0;
    const HWND next = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "meter", "", 0, 0, 0, &out);
    ASSERT_NE(next, NULLHANDLE);
    // The refused frame and client used up two handles. Subtracting 2 and 1 reaches them because
    // handles are numbered upwards and are not handed out again; a change to that numbering would
    // make these two checks meaningless.
    EXPECT_EQ(WinQueryAnchorBlock(next - 2), NULLHANDLE);
    EXPECT_EQ(WinQueryAnchorBlock(next - 1), NULLHANDLE);
}

TEST_F(StdWindowTest, FrameAndClientKnowEachOtherAndTheirSizes) {
    ASSERT_NO_FATAL_FAILURE(Create(0));
    EXPECT_EQ(WinQueryWindow(clientWindow, QW_PARENT), frame);
    EXPECT_EQ(WinQueryWindow(frame, QW_PARENT), HWND_DESKTOP);
    RECTL rect{};
    ASSERT_TRUE(WinQueryWindowRect(frame, &rect));
    EXPECT_EQ(rect.xRight, 12);
    EXPECT_EQ(rect.yTop, 22);
    ASSERT_TRUE(WinQueryWindowRect(clientWindow, &rect));
    EXPECT_EQ(rect.xRight, 10);
    EXPECT_EQ(rect.yTop, 20);
    // Only a frame is placed.
    EXPECT_FALSE(WinSetWindowPos(clientWindow, HWND_TOP, 0, 0, 5, 5, SWP_SIZE));
}

struct ExposeCase {
    const char* name;
    MRESULT erase;
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ExposeCase. Without it a failure would print the parameter as raw bytes.
static void PrintTo(const ExposeCase& c, std::ostream* out) { *out << c.name; }

// Adds GetParam to the existing fixture through WithParamInterface; TestWithParam would bring in a
// second testing::Test base.
class ExposeTest : public StdWindowTest, public ::testing::WithParamInterface<ExposeCase> {};

// The exposed box 2,4-6,8 in the client's top-left coordinates is 2,12-6,16 in window
// coordinates (origin bottom left) of a client 20 high.
INSTANTIATE_TEST_SUITE_P(
    Answers, ExposeTest,
    ::testing::Values(ExposeCase{"ErasedByTheFrame",
                                 1,
                                 {"border", "WM_ERASEBACKGROUND 2,12-6,16 with hps",
                                  "fill background 2,4-6,8", "present", "WM_PAINT",
                                  "fill red 2,4-6,8", "present"}},
                      ExposeCase{"LeftToTheClient",
                                 0,
                                 {"border", "WM_ERASEBACKGROUND 2,12-6,16 with hps", "present",
                                  "WM_PAINT", "fill red 2,4-6,8", "present"}}),
    [](const ::testing::TestParamInfo<ExposeCase>& testCase) { return testCase.param.name; });

// Both cases end with WM_PAINT and a red fill of the exposed box: the erase answer decides only
// whether the background fill comes before the first "present".
TEST_P(ExposeTest, TheClientChoosesTheEraseAndPaintsOnlyWhatWasExposed) {
    ASSERT_NO_FATAL_FAILURE(Create(0));
    client.erase = GetParam().erase;
    Region exposed;
    AddToRegion(exposed, Box{2, 4, 6, 8});
    ExposeWindow(frame, exposed);
    EXPECT_TRUE(DispatchPaint());
    EXPECT_FALSE(DispatchPaint()) << "painting emptied the update region";
    EXPECT_EQ(events, GetParam().expected);
}

struct InvalidateCase {
    const char* name;
    // With CS_SYNCPAINT, WM_PAINT and its "present" come before the one that ends the
    // invalidation. With 0 the invalidation presents first and WM_PAINT follows from the queue.
    ULONG classStyle;
    bool drawable;
    // What happened through WinInvalidateRect and one WM_PAINT handed out by the queue after it.
    std::vector<std::string> expected;
    bool paintWaits;  // a WM_PAINT is still to come once the window can be drawn on
};

static void PrintTo(const InvalidateCase& c, std::ostream* out) { *out << c.name; }

class InvalidateTest : public StdWindowTest,
                       public ::testing::WithParamInterface<InvalidateCase> {};

// The box 1,2-3,4 in window coordinates is 1,16-3,18 in the top-left coordinates of a client
// 20 high.
INSTANTIATE_TEST_SUITE_P(
    Classes, InvalidateTest,
    ::testing::Values(
        InvalidateCase{"SyncPaint",
                       CS_SYNCPAINT,
                       true,
                       {"WM_PAINT", "fill red 1,16-3,18", "present", "present"},
                       false},
        InvalidateCase{"SyncPaintNotDrawableYet", CS_SYNCPAINT, false, {"present"}, true},
        InvalidateCase{
            "Queued", 0, true, {"present", "WM_PAINT", "fill red 1,16-3,18", "present"}, false},
        InvalidateCase{"QueuedNotDrawableYet", 0, false, {"present"}, true}),
    [](const ::testing::TestParamInfo<InvalidateCase>& testCase) { return testCase.param.name; });

TEST_P(InvalidateTest, WmPaintComesAtOnceOnlyForSyncPaintAndOnlyWhenDrawable) {
    const InvalidateCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Create(c.classStyle));
    // Set after Create, so the window is created and shown normally and just the invalidation
    // meets a surface that cannot be drawn on.
    fake.drawable = c.drawable;
    const RECTL rect{1, 2, 3, 4};
    ASSERT_TRUE(WinInvalidateRect(clientWindow, &rect, FALSE));
    // The result is ignored because it differs between the cases; the events tell whether a
    // WM_PAINT was handed out here.
    DispatchPaint();
    EXPECT_EQ(events, c.expected);
    // An undrawable window must keep its update region. Once drawing is possible the postponed
    // WM_PAINT has to appear, while the cases painted earlier have nothing left.
    fake.drawable = true;
    EXPECT_EQ(DispatchPaint(), c.paintWaits);
}

TEST_F(StdWindowTest, InvalidatingTheFrameDrawsItsBorderAndPaintsTheWholeClient) {
    ASSERT_NO_FATAL_FAILURE(Create(0));
    // A null rectangle stands for the whole window. Unlike ExposeWindow, this sends no
    // WM_ERASEBACKGROUND, so the border is followed directly by "present".
    ASSERT_TRUE(WinInvalidateRect(frame, nullptr, FALSE));
    ASSERT_TRUE(DispatchPaint());
    EXPECT_EQ(events, (std::vector<std::string>{"border", "present", "WM_PAINT",
                                                "fill red 0,0-10,20", "present"}));
}

TEST_F(StdWindowTest, APaintFillsOnlyKnownColoursAndEndsOnce) {
    ASSERT_NO_FATAL_FAILURE(Create(0));
    client.paintRed = false;
    ASSERT_TRUE(WinInvalidateRect(clientWindow, nullptr, FALSE));
    QMSG qmsg{};
    // Takes the message without dispatching it. ClientProc therefore never runs, and the test can
    // open, use and close the paint itself.
    ASSERT_TRUE(TakeWindowPaint(NULLHANDLE, &qmsg));
    const HPS hps = WinBeginPaint(clientWindow, 0, nullptr);
    ASSERT_NE(hps, 0U);
    EXPECT_EQ(WinBeginPaint(clientWindow, 0, nullptr), 0U) << "a second paint at once";
    const RECTL all{0, 0, 10, 20};
    // 99 is neither of the two colours that FillBoxes accepts, and the refusal must not end the
    // paint: the red fill after it still succeeds.
    EXPECT_FALSE(WinFillRect(hps, &all, 99));
    EXPECT_TRUE(WinFillRect(hps, &all, CLR_RED));
    EXPECT_TRUE(WinEndPaint(hps));
    EXPECT_FALSE(WinEndPaint(hps));
    EXPECT_FALSE(WinFillRect(hps, &all, CLR_RED)) << "a fill after the paint ended";
}

TEST_F(StdWindowTest, DestroyingTheClientKeepsTheFrameAndDestroyingTheFrameEndsBoth) {
    ASSERT_NO_FATAL_FAILURE(Create(0));
    ASSERT_TRUE(WinDestroyWindow(clientWindow));
    EXPECT_EQ(WinQueryAnchorBlock(clientWindow), NULLHANDLE);
    EXPECT_EQ(WinQueryAnchorBlock(frame), hab);
    // The surface belongs to the frame and the client merely draws on it, so destroying the client
    // records nothing.
    EXPECT_TRUE(events.empty()) << "the frame's surface stays";
    // An empty frame is exposed without asking anyone.
    Region exposed;
    AddToRegion(exposed, Box{0, 0, 10, 20});
    ExposeWindow(frame, exposed);
    EXPECT_EQ(events, (std::vector<std::string>{"border", "present"}));
    EXPECT_FALSE(DispatchPaint());
    events.clear();
    ASSERT_TRUE(WinDestroyWindow(frame));
    EXPECT_EQ(events, (std::vector<std::string>{"destroy"}));
    // The handle is dead after the first call, so a second destruction reports failure and must
    // not reach DestroySurface.
    EXPECT_FALSE(WinDestroyWindow(frame));
}

// The list stops at "destroy". Although the client answers 1 and its class paints at once, no
// background fill, "present" or WM_PAINT may follow, because the frame must not be used after the
// procedure has destroyed it.
TEST_F(StdWindowTest, AFrameDestroyedWhileItsClientErasesIsLeftAlone) {
    ASSERT_NO_FATAL_FAILURE(Create(CS_SYNCPAINT));
    client.destroyFrameOnErase = true;
    client.erase = 1;
    Region exposed;
    AddToRegion(exposed, Box{0, 0, 10, 20});
    ExposeWindow(frame, exposed);
    EXPECT_EQ(events, (std::vector<std::string>{"border", "WM_ERASEBACKGROUND 0,0-10,20 with hps",
                                                "destroy"}));
    EXPECT_EQ(WinQueryAnchorBlock(frame), NULLHANDLE);
}

TEST_F(StdWindowTest, TerminatingDestroysEveryWindowBeforeTheConnection) {
    ASSERT_NO_FATAL_FAILURE(Create(0));
    ASSERT_TRUE(WinTerminate(hab));
    // Keeps TearDown from terminating the same anchor block again.
    hab = NULLHANDLE;
    // Surfaces have to go while the connection they were made on is still open, hence "destroy"
    // before "terminate".
    EXPECT_EQ(events, (std::vector<std::string>{"destroy", "terminate"}));
    EXPECT_EQ(WinQueryAnchorBlock(frame), NULLHANDLE);
}

// Does not use the fixture, since SetUp would need WinInitialize to succeed. Nothing resets the
// fake afterwards, so the test puts connects back itself.
TEST(WindowSystemChoiceTest, SaysWhatEachWindowSystemMissed) {
    fake.connects = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(WinInitialize(0), NULLHANDLE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "No window system: the fake is away, and the fake is away\n");
    fake.connects = true;
}
