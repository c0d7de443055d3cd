// The input hook and the four functions the program calls.
#include "busyhook.h"

#include <cstdio>  // for the refusal line

#include "counter_state.h"
#include "shared_segment.h"

// The name under which the platform finds this library's module.
static constexpr const char* kModuleName = "busyhook.dll";

// What this process asked for. Every copy that wants the hook keeps its own
// anchor block and module, so that it can take the hook over when the copy
// holding it ends.
struct HookWish {
    bool wanted;           // BusyBarInit succeeded and BusyBarKill was not called since
    HAB anchor;            // this process's anchor block, for its own hook calls
    HMODULE module;        // this process's handle of the library
    bool refusalReported;  // the refusal line goes out once, at the first BusyBarInit
};

static HookWish wish = {false, NULLHANDLE, 0, false};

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

// Installs the hook when this process wants it and no live process holds it:
// at the first BusyBarInit, or when the holder has ended, however it ended.
// The installer lock is taken before the flag is set, so nobody sees a set
// flag without a live holder, and two processes never both install.
static void InstallUnlessHeld() {
    if (!wish.wanted || HoldsInstallerLock() || !TakeInstallerLock()) return;
    CounterState& state = Counter();
    state.hookModule = wish.module;
    state.hookAnchor = wish.anchor;
    WinSetHook(state.hookAnchor, state.hookQueue, HK_INPUT, InputHook, state.hookModule);
    state.hookInstalled.store(1, std::memory_order_relaxed);
}

extern "C" {

// Only the holder releases; another copy's hook goes on counting for the rest.
BOOL BusyBarKill(void) {
    wish.wanted = false;
    if (HoldsInstallerLock()) {
        CounterState& state = Counter();
        WinReleaseHook(state.hookAnchor, state.hookQueue, HK_INPUT, InputHook, state.hookModule);
        state.hookInstalled.store(0, std::memory_order_relaxed);
        DropInstallerLock();
    }
    return TRUE;
}

BOOL BusyBarInit(HWND hwnd) {
    const char* refusal = SegmentRefusal();
    if (refusal != nullptr && !wish.refusalReported) {
        std::fputs(refusal, stderr);
        std::fflush(stderr);
        wish.refusalReported = true;
    }
    if (!wish.wanted) {
        if (DosQueryModuleHandle(kModuleName, &wish.module) != NO_ERROR) return FALSE;
        wish.anchor = WinQueryAnchorBlock(hwnd);
        wish.wanted = true;
    }
    InstallUnlessHeld();
    // Holding the hook or not, every copy says at start which source counts.
    if (!HoldsInstallerLock()) WinReportHookSource(wish.anchor, HK_INPUT);
    return TRUE;
}

// Each period's read also looks whether the hook's holder still lives.
ULONG BusyBarGetCount(void) {
    InstallUnlessHeld();
    return CountSinceClear();
}

void BusyBarClearCount(void) { ClearCountHere(); }

}  // extern "C"
