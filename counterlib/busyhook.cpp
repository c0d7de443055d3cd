// The input hook and the four functions the program calls.
#include "busyhook.h"

#include <cstdio>  // for the refusal line

#include "counter_state.h"
#include "shared_segment.h"

// The name under which the platform finds this library's module.
static constexpr const char* kModuleName = "busyhook.dll";

// The refusal line goes out once, at the first BusyBarInit.
static bool refusalReported = false;

static bool IsCountedMessage(ULONG msg) {
    switch (msg) {
        case WM_BUTTON1DOWN:
        case WM_BUTTON1UP:
        case WM_BUTTON2DOWN:
        case WM_BUTTON2UP:
        case WM_BUTTON3DOWN:
        case WM_BUTTON3UP:
        case WM_CHAR:
            return true;
        default:
            return false;
    }
}

// Runs for every input message of the display: no system call, no allocation.
static BOOL InputHook(HAB, QMSG* pQmsg, ULONG) {
    if (pQmsg != nullptr && IsCountedMessage(pQmsg->msg)) {
        Counter().eventCount.fetch_add(1, std::memory_order_relaxed);
    }
    return FALSE;
}

extern "C" {

BOOL BusyBarKill(void) {
    CounterState& state = Counter();
    if (state.hookInstalled.load(std::memory_order_relaxed) != 0) {
        WinReleaseHook(state.hookAnchor, state.hookQueue, HK_INPUT, InputHook, state.hookModule);
        state.hookInstalled.store(0, std::memory_order_relaxed);
        DropInstallerLock();
    }
    return TRUE;
}

BOOL BusyBarInit(HWND hwnd) {
    const char* refusal = SegmentRefusal();
    if (refusal != nullptr) {
        if (!refusalReported) {
            std::fputs(refusal, stderr);
            std::fflush(stderr);
            refusalReported = true;
        }
        return FALSE;
    }
    CounterState& state = Counter();
    bool tookOverStaleHook = false;
    if (state.hookInstalled.load(std::memory_order_relaxed) != 0) {
        if (HoldsInstallerLock() || !TakeInstallerLock()) return TRUE;
        // The installer ended without releasing its hook, which ended with it.
        state.hookInstalled.store(0, std::memory_order_relaxed);
        tookOverStaleHook = true;
    }
    if (DosQueryModuleHandle(kModuleName, &state.hookModule) != NO_ERROR) {
        if (tookOverStaleHook) DropInstallerLock();
        return FALSE;
    }
    state.hookAnchor = WinQueryAnchorBlock(hwnd);
    WinSetHook(state.hookAnchor, state.hookQueue, HK_INPUT, InputHook, state.hookModule);
    // Held before the flag is set, so nobody sees a set flag without a live
    // installer. When another process still holds it, that process's hook
    // outlived a release made from elsewhere and counts as well.
    TakeInstallerLock();
    state.hookInstalled.store(1, std::memory_order_relaxed);
    return TRUE;
}

ULONG BusyBarGetCount(void) { return Counter().eventCount.load(std::memory_order_relaxed); }

void BusyBarClearCount(void) { Counter().eventCount.store(0, std::memory_order_relaxed); }

}  // extern "C"
