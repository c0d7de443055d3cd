// A small program written only against the platform calls, for the platform's
// end-to-end tests: it shows a window, paints given fills, runs a timer, installs
// the input hook and prints each message it gets as a line on standard output.
//
//   pm_demo [--class NAME] [--title TEXT] [--pos X Y CX CY] [--sync] [--noborder]
//           [--erase] [--timer MS] [--timer-work MS] [--hook] [--hook-count] [--fill COLOUR L B R
//           T]...
//           [--refill COLOUR L B R T]... [--invalidate L B R T]
//
// --timer-work makes the first WM_TIMER take that long, as a busy program's might.
// --hook-count installs a hook that only counts. With either hook, each WM_TIMER
// prints the number of hook calls so far and the monotonic clock's time.
// The 'n' key switches the paint to the --refill fills and invalidates the
// --invalidate rectangle (all of the client when not given).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pm.h"

// Builds one window from command-line options and reports the messages it gets as text lines.
// ReadOptions fills the global options, and main then creates the queue, class and frame and runs
// the loop that feeds DemoWindowProc. The callbacks share data through the globals options and
// state, so main sets state.hab and state.fills before the window exists. Paint draws whichever
// fill list state.fills points at, and Key switches that list. Exit codes 2 to 5 tell which setup
// step failed.
struct Fill {
    LONG colour;
    RECTL rect;
};

struct DemoOptions {
    std::string className = "pmdemo";
    std::string title = "PM Demo";
    LONG x = 100, y = 200, cx = 60, cy = 40;
    bool sync = false;
    bool border = true;
    bool erase = false;
    // Negative means no timer; 0 is a real request and is passed on to WinStartTimer.
    long timerMs = -1;
    long timerWorkMs = 0;
    bool hook = false;
    bool hookCount = false;  // count hook calls instead of printing each
    std::vector<Fill> fills;
    std::vector<Fill> refills;
    // Set when --invalidate was given; otherwise the rectangle below is ignored and the whole
    // client is invalidated.
    bool partial = false;
    RECTL invalidate{};
};

struct DemoState {
    HAB hab = NULLHANDLE;
    HWND frame = NULLHANDLE;
    // Points at options.fills or options.refills and owns nothing. Paint dereferences it without a
    // check, so it must be set before the first WM_PAINT.
    const std::vector<Fill>* fills = nullptr;
    std::chrono::steady_clock::time_point timerStart;
    unsigned long hookCalls = 0;
};

static DemoOptions options;
static DemoState state;

// Flushes after each line, because stdout into a pipe is block-buffered and a waiting reader would
// otherwise see nothing until much later. The arguments go to printf unchanged, so callers cast
// them to match the format.
static void Say(const char* format, auto... values) {
    std::printf(format, values...);
    std::fflush(stdout);
}

// Any other text is read as a decimal colour value: "5" gives 5, and a word with no leading number
// gives 0.
static LONG ColourNamed(std::string_view name) {
    if (name == "red") return CLR_RED;
    if (name == "green") return CLR_GREEN;
    if (name == "yellow") return CLR_YELLOW;
    if (name == "background") return CLR_BACKGROUND;
    return std::atol(std::string(name).c_str());
}

// Stops at the first argument it can't use and returns false. An option with too few values falls
// through to that same branch: for "--pos 1 2 3", left is 3, below the 4 needed.
static bool ReadOptions(int argc, char** argv) {
    auto number = [&](int i) { return static_cast<LONG>(std::atol(argv[i])); };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const int left = argc - i - 1;
        if (arg == "--class" && left >= 1) {
            options.className = argv[++i];
        } else if (arg == "--title" && left >= 1) {
            options.title = argv[++i];
        } else if (arg == "--pos" && left >= 4) {
            options.x = number(i + 1);
            options.y = number(i + 2);
            options.cx = number(i + 3);
            options.cy = number(i + 4);
            // Steps over the four values, so a negative coordinate such as -20 is never taken for
            // an option; the loop's own ++i then reaches the next one.
            i += 4;
        } else if (arg == "--sync") {
            options.sync = true;
        } else if (arg == "--noborder") {
            options.border = false;
        } else if (arg == "--erase") {
            options.erase = true;
        } else if (arg == "--timer" && left >= 1) {
            options.timerMs = std::atol(argv[++i]);
        } else if (arg == "--timer-work" && left >= 1) {
            options.timerWorkMs = std::atol(argv[++i]);
        } else if (arg == "--hook") {
            options.hook = true;
        } else if (arg == "--hook-count") {
            options.hook = true;
            options.hookCount = true;
        } else if ((arg == "--fill" || arg == "--refill") && left >= 5) {
            // Each repeat of the option appends, and Paint draws in that order, so a later fill
            // covers an earlier one where they overlap.
            const Fill fill{ColourNamed(argv[i + 1]),
                            RECTL{number(i + 2), number(i + 3), number(i + 4), number(i + 5)}};
            (arg == "--fill" ? options.fills : options.refills).push_back(fill);
            i += 5;
        } else if (arg == "--invalidate" && left >= 4) {
            options.partial = true;
            options.invalidate = RECTL{number(i + 1), number(i + 2), number(i + 3), number(i + 4)};
            i += 4;
        } else {
            std::fprintf(stderr, "pm_demo: bad argument %s\n", argv[i]);
            return false;
        }
    }
    return true;
}

// Counts the call before choosing whether to print, so the total in the WM_TIMER lines is right in
// both modes. FALSE lets the message go on to the program.
static BOOL DemoHook(HAB, QMSG* qmsg, ULONG) {
    ++state.hookCalls;
    if (options.hookCount) return FALSE;
    Say("hook msg=0x%lx mp1=0x%lx\n", static_cast<unsigned long>(qmsg->msg),
        static_cast<unsigned long>(qmsg->mp1));
    return FALSE;
}

// Prints the update rectangle even when no presentation space was obtained; in that case nothing
// is drawn and there is no WinEndPaint to match.
static void Paint(HWND hwnd) {
    RECTL update{};
    const HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &update);
    Say("WM_PAINT %ld %ld %ld %ld\n", static_cast<long>(update.xLeft),
        static_cast<long>(update.yBottom), static_cast<long>(update.xRight),
        static_cast<long>(update.yTop));
    if (hps == NULLHANDLE) return;
    for (const Fill& fill : *state.fills) {
        if (!WinFillRect(hps, &fill.rect, fill.colour)) Say("fill failed\n");
    }
    WinEndPaint(hps);
}

static void Key(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    const USHORT flags = SHORT1FROMMP(mp1);
    Say("WM_CHAR flags=0x%04x repeat=%u scan=%u char=0x%04x vk=0x%04x\n", flags, CHAR3FROMMP(mp1),
        CHAR4FROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
    // Reacts to the press only, since the release of the same key would otherwise invalidate a
    // second time.
    if ((flags & KC_KEYUP) == 0 && (flags & KC_CHAR) != 0 && SHORT1FROMMP(mp2) == 'n') {
        // The list must change before the invalidation: with CS_SYNCPAINT the window may be
        // painted inside WinInvalidateRect, and would then show the old fills.
        state.fills = &options.refills;
        WinInvalidateRect(hwnd, options.partial ? &options.invalidate : nullptr, FALSE);
    }
}

static MRESULT DemoWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            Say("WM_CREATE\n");
            if (options.timerMs >= 0) {
                // Read before the timer starts, so the elapsed time printed later is never shorter
                // than the timer's own.
                state.timerStart = std::chrono::steady_clock::now();
                const ULONG id =
                    WinStartTimer(state.hab, hwnd, 7, static_cast<ULONG>(options.timerMs));
                Say("timer started id=%lu\n", static_cast<unsigned long>(id));
            }
            return 0;
        case WM_TIMER: {
            const auto since = std::chrono::steady_clock::now() - state.timerStart;
            Say("WM_TIMER id=%lu us=%lld\n", static_cast<unsigned long>(mp1),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(since).count()));
            if (options.hook) {
                // The monotonic clock is the system's, so a test can compare the time.
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                Say("hook count %lu at us=%lld\n", state.hookCalls,
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
            }
            // Sleeping here holds up the message loop, so later messages wait until it returns.
            // Clearing the value afterwards limits this to the first tick; the default of 0
            // doesn't delay.
            std::this_thread::sleep_for(std::chrono::milliseconds(options.timerWorkMs));
            options.timerWorkMs = 0;
            return 0;
        }
        case WM_PAINT:
            Paint(hwnd);
            return 0;
        case WM_ERASEBACKGROUND:
            Say("WM_ERASEBACKGROUND\n");
            // TRUE asks for the background to be erased, FALSE leaves it as it is.
            return options.erase ? TRUE : FALSE;
        case WM_CHAR:
            Key(hwnd, mp1, mp2);
            return 0;
        case WM_CLOSE:
            Say("WM_CLOSE\n");
            // The default handling posts WM_QUIT, which ends the loop in main.
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// An exit-list routine must finish with EXLST_EXIT rather than a plain return, so that the next
// routine in the list gets its turn.
static void ExitRoutine(ULONG) {
    Say("exit routine\n");
    DosExitList(EXLST_EXIT, ExitRoutine);
}

int main(int argc, char** argv) {
    if (!ReadOptions(argc, argv)) return 2;
    state.fills = &options.fills;
    Say("screen %ld x %ld\n", static_cast<long>(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN)),
        static_cast<long>(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN)));
    state.hab = WinInitialize(0);
    if (state.hab == NULLHANDLE) {
        Say("no display\n");
        return 3;
    }
    const HMQ hmq = WinCreateMsgQueue(state.hab, 0);
    DosExitList(EXLST_ADD, ExitRoutine);
    // CS_SYNCPAINT has the window painted at once instead of when the queue is otherwise empty.
    const ULONG style = options.sync ? CS_SIZEREDRAW | CS_SYNCPAINT : 0;
    if (!WinRegisterClass(state.hab, options.className.c_str(), DemoWindowProc, style, 0)) {
        return 4;
    }
    ULONG flags = FCF_TASKLIST | (options.border ? FCF_BORDER : 0);
    HWND client = NULLHANDLE;
    // WM_CREATE reaches DemoWindowProc during this call, so the timer may already be running when
    // it returns. The style of 0 keeps the frame hidden until it has been placed.
    state.frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, options.className.c_str(),
                                     options.title.c_str(), 0, NULLHANDLE, 0, &client);
    if (state.frame == NULLHANDLE) return 5;
    // The position is the frame's bottom-left corner, counted upwards from the bottom of the
    // screen, and the size is the outer one.
    WinSetWindowPos(state.frame, HWND_TOP, options.x, options.y, options.cx, options.cy,
                    SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW);
    // Queried after sizing: the default 60 x 40 frame with its one-pixel border gives "client 0 0
    // 58 38".
    RECTL rect{};
    WinQueryWindowRect(client, &rect);
    Say("client %ld %ld %ld %ld\n", static_cast<long>(rect.xLeft), static_cast<long>(rect.yBottom),
        static_cast<long>(rect.xRight), static_cast<long>(rect.yTop));
    if (options.hook) {
        Say("hook %s\n",
            WinSetHook(state.hab, NULLHANDLE, HK_INPUT, DemoHook, 0) ? "set" : "failed");
    }
    Say("ready\n");

    QMSG qmsg{};
    while (WinGetMsg(state.hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(state.hab, &qmsg);
    Say("loop ended\n");

    // Teardown runs in reverse order of setup, as the window needs its queue and the queue needs
    // the anchor block. The hook is released with the same arguments it was set with.
    if (options.hook) WinReleaseHook(state.hab, NULLHANDLE, HK_INPUT, DemoHook, 0);
    WinDestroyWindow(state.frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(state.hab);
    return 0;
}
