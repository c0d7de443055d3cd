// The input hook and the four functions the program calls.
#include "busyhook.h"

#include <cstdio>  // for the refusal line

#include "counter_state.h"
#include "shared_segment.h"

// What this process asked for. Every copy that wants the hook keeps its own
// anchor block and module, so that it can take the hook over when the copy
// holding it ends; its hook calls use these, never what the shared record
// says, which any process of the user can write.
struct HookWish {
    bool wanted;           // BusyBarInit succeeded and BusyBarKill was not called since
    bool installed;        // WinSetHook took this process's hook and it is not released
    HAB anchor;            // this process's anchor block, for its own hook calls
    HMODULE module;        // this process's handle of the library
    bool refusalReported;  // the refusal line goes out once
};

static HookWish wish = {false, false, NULLHANDLE, 0, false};

static void Say(const char* line) {
    std::fputs(line, stderr);
    std::fflush(stderr);
}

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
        SegmentCounter().eventCount.fetch_add(1, std::memory_order_relaxed);
    }
    return FALSE;
}

// Writes this process's hook into the shared record, for a counter it holds
// the installer lock of.
static void RecordHolder() {
    CounterState& state = SegmentCounter();
    state.hookModule = wish.module;
    state.hookAnchor = wish.anchor;
    state.hookQueue = NULLHANDLE;
    state.hookInstalled.store(1, std::memory_order_relaxed);
}

static void ReleaseOwnHook() {
    if (!wish.installed) return;
    WinReleaseHook(wish.anchor, NULLHANDLE, HK_INPUT, InputHook, wish.module);
    wish.installed = false;
}

// Installs the hook when this process wants it and no live process holds it:
// at the first BusyBarInit, or when the holder has ended, however it ended.
// The installer lock is taken before the flag is set, so nobody sees a set
// flag without a live holder, and two processes never both install. A hook
// the platform refused is not installed: the lock goes back, to be tried
// again at the next period, here or in another copy.
static void InstallUnlessHeld() {
    if (!wish.wanted || HoldsSegmentInstallerLock() || !TakeSegmentInstallerLock()) return;
    if (!WinSetHook(wish.anchor, NULLHANDLE, HK_INPUT, InputHook, wish.module)) {
        DropSegmentInstallerLock();
        return;
    }
    wish.installed = true;
    RecordHolder();
}

// Joins the counter at its name again when the one in use was removed,
// replaced or damaged. A hook whose installer lock went to another process on
// the way is released, so that every press counts once.
static void RejoinWhenDamaged() {
    const char* line = RejoinSegmentIfDamaged();
    if (line == nullptr) return;
    if (line != SegmentRefusal() || !wish.refusalReported) Say(line);
    wish.refusalReported = wish.refusalReported || line == SegmentRefusal();
    if (!HoldsSegmentInstallerLock()) {
        ReleaseOwnHook();
    } else if (wish.installed) {
        RecordHolder();
    }
}

extern "C" {

// Only the holder releases; another copy's hook goes on counting for the rest.
BOOL BusyBarKill(void) {
    wish.wanted = false;
    ReleaseOwnHook();
    if (HoldsSegmentInstallerLock()) {
        SegmentCounter().hookInstalled.store(0, std::memory_order_relaxed);
        DropSegmentInstallerLock();
    }
    return TRUE;
}

BOOL BusyBarInit(HWND hwnd) {
    const char* refusal = SegmentRefusal();
    if (refusal != nullptr && !wish.refusalReported) {
        Say(refusal);
        wish.refusalReported = true;
    }
    if (!wish.wanted) {
        if (DosQueryModuleHandle(kBusyHookModule, &wish.module) != NO_ERROR) return FALSE;
        wish.anchor = WinQueryAnchorBlock(hwnd);
        wish.wanted = true;
    }
    InstallUnlessHeld();
    // Holding the hook or not, every copy says at start which source counts.
    if (!HoldsSegmentInstallerLock()) WinReportHookSource(wish.anchor, HK_INPUT);
    return TRUE;
}

// Each period's read also looks whether the counter is whole at its name and
// whether the hook's holder still lives.
ULONG BusyBarGetCount(void) {
    RejoinWhenDamaged();
    InstallUnlessHeld();
    return SegmentCountSinceClear();
}

void BusyBarClearCount(void) { ClearSegmentCountHere(); }

}  // extern "C"
