// The anchor block: choosing the window system, bringing it up and down, and
// the system values, which may be asked for before it is up.
#include "core/win_anchor.h"

#include <cstdio>

#include "core/std_window.h"
#include "core/win_hook.h"
#include "core/win_queue.h"
#include "core/win_timer.h"
#include "core/window_system.h"
#include "core/window_system_choice.h"
#include "pm.h"

struct Anchor {
    // Chosen with its connection open at the first query or WinInitialize,
    // and kept, so the connection that answered a query is the one used.
    const WindowSystem* system = nullptr;
    HAB hab = NULLHANDLE;
};

static Anchor anchor;

// Opens the window system of this session, or makes sure the chosen one is
// still connected; says why not on failure, unless quiet.
static bool Choose(bool quiet) {
    const char* lost = nullptr;
    if (anchor.system != nullptr && anchor.system->connect(&lost)) return true;
    char why[256];
    anchor.system = ChooseWindowSystem(why, sizeof why);
    if (anchor.system == nullptr && !quiet) {
        std::fprintf(stderr, "%s\n", why);
        std::fflush(stderr);
    }
    return anchor.system != nullptr;
}

bool IsAnchorBlock(HAB hab) { return hab != NULLHANDLE && hab == anchor.hab; }

const WindowSystem* ActiveWindowSystem() {
    return anchor.hab != NULLHANDLE ? anchor.system : nullptr;
}

extern "C" {

HAB WinInitialize(ULONG) {
    if (anchor.hab != NULLHANDLE || !Choose(false)) return NULLHANDLE;
    if (!anchor.system->initialize()) {
        anchor.system->terminate();
        anchor.system = nullptr;
        return NULLHANDLE;
    }
    anchor.hab = kAnchorBlock;
    return anchor.hab;
}

BOOL WinTerminate(HAB hab) {
    if (!IsAnchorBlock(hab)) return FALSE;
    ReleaseAllHooks();
    StopAllTimers();
    DropQueue();
    DestroyAllStdWindows();
    anchor.system->terminate();
    anchor = Anchor{};
    return TRUE;
}

LONG WinQuerySysValue(HWND desktop, LONG index) {
    if (desktop != HWND_DESKTOP || (index != SV_CXSCREEN && index != SV_CYSCREEN)) return 0;
    return Choose(true) ? anchor.system->screenValue(index) : 0;
}

HAB WinQueryAnchorBlock(HWND hwnd) {
    return FindStdWindow(hwnd) != nullptr ? anchor.hab : NULLHANDLE;
}

}  // extern "C"
