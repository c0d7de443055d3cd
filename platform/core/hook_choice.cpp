#include "core/hook_choice.h"

#include <cstdio>

#include "core/backends.h"
#include "core/hook_order.h"

static bool sourceReported = false;

// The session's kind is asked when a source is opened or reported, not at
// every read. A stale WAYLAND_DISPLAY beside a working DISPLAY makes an X11
// session: counted as X11 is, without the Wayland session's advice.
const HookSource* OpenHookSource() {
    const bool wayland = BackendSessionIsWayland();
    FILE* notices = wayland && !sourceReported ? stderr : nullptr;
    sourceReported = sourceReported || wayland;
    return OpenBestHookSource(BackendInputSources(wayland), notices);
}

void ReportHookSource() {
    if (sourceReported || !BackendSessionIsWayland()) return;
    sourceReported = true;
    ProbeBestHookSource(BackendInputSources(true), stderr);
}
