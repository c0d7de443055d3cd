// The recording fake of the platform calls.
#include "fake_pm.h"

#include <cinttypes>  // for PRIxPTR
#include <cstdarg>
#include <cstdio>
#include <map>

namespace fake {

// Each platform call writes itself as a line of text into one log and answers with a value that
// the test put into the shared results. Posted messages wait in a queue until the message loop
// fetches them, while sent, dispatched and creation messages run the window procedure directly.
// All of this is plain global state without locks, so a test has to call Reset before it starts,
// and set its results after that, because Reset puts the defaults back.
Results results;

namespace {

std::vector<std::string> calls;
std::vector<QMSG> posted;
std::map<HWND, PFNWP> windowProcs;
PFNWP defaultProc = nullptr;
PFNINPUTHOOK hook = nullptr;
size_t fillsMade = 0;

// The format attribute makes the compiler check the arguments against the format string, as for
// printf. A line longer than 255 characters is cut, not overrun.
__attribute__((format(printf, 1, 2))) void Record(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    calls.emplace_back(line);
}

// The order is left, bottom, right, top: a rectangle from 0,0 to 10,5 reads "{0,0,10,5}". Four
// 32-bit numbers need at most 50 bytes with the punctuation and terminator, so 80 is enough.
std::string Rect(const RECTL* r) {
    if (r == nullptr) return "null";
    char text[80];
    std::snprintf(text, sizeof text, "{%d,%d,%d,%d}", r->xLeft, r->yBottom, r->xRight, r->yTop);
    return text;
}

// A window made while no procedure was set has a null entry, and that null is returned; the
// default serves only handles that have no entry.
PFNWP ProcFor(HWND hwnd) {
    auto it = windowProcs.find(hwnd);
    return it != windowProcs.end() ? it->second : defaultProc;
}

}  // namespace

void Reset() {
    results = Results{};
    calls.clear();
    posted.clear();
    windowProcs.clear();
    defaultProc = nullptr;
    hook = nullptr;
    fillsMade = 0;
}

// This is the live log, not a copy: later calls lengthen it and Reset empties it.
const std::vector<std::string>& Calls() { return calls; }

std::vector<std::string> CallsStartingWith(const std::string& prefix) {
    std::vector<std::string> matching;
    for (const std::string& call : calls) {
        // The prefix is plain text: "WinQueryWindow" also matches WinQueryWindowRect, so end it
        // with "(" to select one function.
        if (call.compare(0, prefix.size(), prefix) == 0) matching.push_back(call);
    }
    return matching;
}

// Holds only what has not been fetched yet, since WinGetMsg removes what it returns.
const std::vector<QMSG>& PostedMessages() { return posted; }

// Windows that already exist keep the procedure they were created with.
void SetWindowProc(PFNWP proc) { defaultProc = proc; }

PFNINPUTHOOK InstalledHook() { return hook; }

}  // namespace fake

using fake::Record;
using fake::results;

extern "C" {

HAB WinInitialize(ULONG options) {
    Record("WinInitialize(%u)", options);
    return results.initialize;
}

BOOL WinTerminate(HAB hab) {
    Record("WinTerminate(0x%" PRIxPTR ")", hab);
    return TRUE;
}

HMQ WinCreateMsgQueue(HAB hab, LONG queueSize) {
    Record("WinCreateMsgQueue(0x%" PRIxPTR ", %d)", hab, queueSize);
    return results.createMsgQueue;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    Record("WinDestroyMsgQueue(0x%" PRIxPTR ")", hmq);
    return TRUE;
}

HAB WinQueryAnchorBlock(HWND hwnd) {
    Record("WinQueryAnchorBlock(0x%" PRIxPTR ")", hwnd);
    return results.queryAnchorBlock;
}

LONG WinQuerySysValue(HWND desktop, LONG index) {
    Record("WinQuerySysValue(0x%" PRIxPTR ", %d)", desktop, index);
    if (index == SV_CXSCREEN) return results.screenWidth;
    if (index == SV_CYSCREEN) return results.screenHeight;
    return 0;
}

BOOL WinRegisterClass(HAB hab, const char* className, PFNWP windowProc, ULONG classStyle,
                      ULONG windowDataBytes) {
    Record("WinRegisterClass(0x%" PRIxPTR ", \"%s\", 0x%x, %u)", hab, className, classStyle,
           windowDataBytes);
    // A refused registration leaves the earlier default procedure in place.
    if (results.registerClass) fake::defaultProc = windowProc;
    return results.registerClass;
}

HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, ULONG* frameCreateFlags,
                        const char* className, const char* title, ULONG clientStyle,
                        HMODULE resources, ULONG id, HWND* client) {
    Record("WinCreateStdWindow(0x%" PRIxPTR ", 0x%x, 0x%x, \"%s\", \"%s\", 0x%x, 0x%" PRIxPTR
           ", %u)",
           parent, frameStyle, frameCreateFlags ? *frameCreateFlags : 0u, className, title,
           clientStyle, resources, id);
    if (results.createFrame == NULLHANDLE) return NULLHANDLE;
    // The client is the frame plus one, so results.createFrame must be even for WinQueryWindow to
    // find the way back: frame 0x10 gives client 0x11.
    HWND clientWindow = results.createFrame + 1;
    if (client) *client = clientWindow;
    // The handle and the procedure are stored before WM_CREATE is delivered, so that messages the
    // handler sends to its own window already arrive. The handler's return value is ignored, so it
    // cannot stop the creation.
    fake::windowProcs[clientWindow] = fake::defaultProc;
    if (fake::defaultProc) fake::defaultProc(clientWindow, WM_CREATE, 0, 0);
    return results.createFrame;
}

BOOL WinSetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags) {
    Record("WinSetWindowPos(0x%" PRIxPTR ", 0x%" PRIxPTR ", %d, %d, %d, %d, 0x%x)", hwnd, behind, x,
           y, cx, cy, flags);
    return TRUE;
}

BOOL WinDestroyWindow(HWND hwnd) {
    Record("WinDestroyWindow(0x%" PRIxPTR ")", hwnd);
    return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect) {
    Record("WinQueryWindowRect(0x%" PRIxPTR ")", hwnd);
    *rect = results.windowRect;
    return TRUE;
}

// The fake's clients are odd handles whose frame is the handle before.
HWND WinQueryWindow(HWND hwnd, LONG relation) {
    Record("WinQueryWindow(0x%" PRIxPTR ", %d)", hwnd, relation);
    if (relation != QW_PARENT) return NULLHANDLE;
    // 0x11 gives its frame 0x10; an even handle such as 0x10 counts as a frame, whose parent is
    // the desktop.
    return (hwnd & 1) != 0 ? hwnd - 1 : HWND_DESKTOP;
}

BOOL WinGetMsg(HAB hab, QMSG* qmsg, HWND filter, ULONG first, ULONG last) {
    Record("WinGetMsg(0x%" PRIxPTR ", 0x%" PRIxPTR ", %u, %u)", hab, filter, first, last);
    // The window and message filters are recorded but not applied: messages come in the order they
    // were posted.
    if (fake::posted.empty()) {
        // Nothing would ever arrive: end the loop as a lost connection does.
        *qmsg = QMSG{};
        return FALSE;
    }
    *qmsg = fake::posted.front();
    fake::posted.erase(fake::posted.begin());
    // WM_QUIT is taken off the queue like any other message, and the caller still finds it in
    // *qmsg.
    return qmsg->msg != WM_QUIT;
}

MRESULT WinDispatchMsg(HAB hab, const QMSG* qmsg) {
    Record("WinDispatchMsg(0x%" PRIxPTR ", 0x%x)", hab, qmsg->msg);
    // The procedure runs inside this call, so whatever it calls is logged after the dispatch line.
    PFNWP proc = fake::ProcFor(qmsg->hwnd);
    return proc ? proc(qmsg->hwnd, qmsg->msg, qmsg->mp1, qmsg->mp2) : 0;
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Record("WinPostMsg(0x%" PRIxPTR ", 0x%x, 0x%" PRIxPTR ", 0x%" PRIxPTR ")", hwnd, msg, mp1, mp2);
    fake::posted.push_back(QMSG{hwnd, msg, mp1, mp2, 0, {0, 0}, 0});
    return TRUE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Record("WinSendMsg(0x%" PRIxPTR ", 0x%x, 0x%" PRIxPTR ", 0x%" PRIxPTR ")", hwnd, msg, mp1, mp2);
    // Runs at once, ahead of anything still in the queue.
    PFNWP proc = fake::ProcFor(hwnd);
    return proc ? proc(hwnd, msg, mp1, mp2) : 0;
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Record("WinDefWindowProc(0x%" PRIxPTR ", 0x%x, 0x%" PRIxPTR ", 0x%" PRIxPTR ")", hwnd, msg, mp1,
           mp2);
    return results.defWindowProc;
}

HPS WinBeginPaint(HWND hwnd, HPS hps, RECTL* update) {
    Record("WinBeginPaint(0x%" PRIxPTR ", 0x%" PRIxPTR ")", hwnd, hps);
    if (update) *update = results.updateRect;
    return results.beginPaint;
}

BOOL WinEndPaint(HPS hps) {
    Record("WinEndPaint(0x%" PRIxPTR ")", hps);
    return TRUE;
}

BOOL WinFillRect(HPS hps, const RECTL* rect, LONG colour) {
    Record("WinFillRect(0x%" PRIxPTR ", %s, %d)", hps, fake::Rect(rect).c_str(), colour);
    // Counts the fills since Reset to pick each one's answer: with fillRect holding TRUE, FALSE,
    // the second fill fails and the third, past the end, succeeds.
    size_t index = fake::fillsMade++;
    return index < results.fillRect.size() ? results.fillRect[index] : TRUE;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL includeChildren) {
    Record("WinInvalidateRect(0x%" PRIxPTR ", %s, %u)", hwnd, fake::Rect(rect).c_str(),
           includeChildren);
    return TRUE;
}

ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG id, ULONG milliseconds) {
    Record("WinStartTimer(0x%" PRIxPTR ", 0x%" PRIxPTR ", %u, %u)", hab, hwnd, id, milliseconds);
    // All bits set stands for "answer with the id asked for": timer 7 then returns 7. Any other
    // value is returned as it is, including 0.
    return results.startTimer == ~0u ? id : results.startTimer;
}

BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG id) {
    Record("WinStopTimer(0x%" PRIxPTR ", 0x%" PRIxPTR ", %u)", hab, hwnd, id);
    return TRUE;
}

BOOL WinSetHook(HAB hab, HMQ hmq, LONG hookType, PFNINPUTHOOK proc, HMODULE module) {
    // The procedure's address is not logged; InstalledHook gives it to the test.
    Record("WinSetHook(0x%" PRIxPTR ", 0x%" PRIxPTR ", %d, 0x%" PRIxPTR ")", hab, hmq, hookType,
           module);
    if (results.setHook) fake::hook = proc;
    return results.setHook;
}

BOOL WinReleaseHook(HAB hab, HMQ hmq, LONG hookType, PFNINPUTHOOK proc, HMODULE module) {
    Record("WinReleaseHook(0x%" PRIxPTR ", 0x%" PRIxPTR ", %d, 0x%" PRIxPTR ")", hab, hmq, hookType,
           module);
    // Releasing some other procedure leaves the hook installed, though the call still returns the
    // configured result.
    if (results.releaseHook && proc == fake::hook) fake::hook = nullptr;
    return results.releaseHook;
}

BOOL WinReportHookSource(HAB hab, LONG hookType) {
    Record("WinReportHookSource(0x%" PRIxPTR ", %d)", hab, hookType);
    return TRUE;
}

APIRET DosBeep(ULONG hz, ULONG milliseconds) {
    Record("DosBeep(%u, %u)", hz, milliseconds);
    return NO_ERROR;
}

APIRET DosExitList(ULONG orderCode, PFNEXITLIST routine) {
    // The log tells only whether a routine was given; the fake neither keeps nor runs it.
    Record("DosExitList(%u, %s)", orderCode, routine ? "routine" : "null");
    return NO_ERROR;
}

APIRET DosQueryModuleHandle(const char* moduleName, HMODULE* module) {
    Record("DosQueryModuleHandle(\"%s\")", moduleName);
    // On an error *module is left as the caller had it.
    if (results.queryModuleHandle == NO_ERROR) *module = results.moduleHandle;
    return results.queryModuleHandle;
}

APIRET DosFreeModule(HMODULE module) {
    Record("DosFreeModule(0x%" PRIxPTR ")", module);
    return NO_ERROR;
}

}  // extern "C"
