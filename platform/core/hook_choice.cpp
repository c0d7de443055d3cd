#include "core/hook_choice.h"

#include <cstdio>
#include <cstdlib>  // for getenv

#include "core/backends.h"
#include "core/hook_order.h"

static bool sourceReported = false;

static bool WaylandSession() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name != nullptr && *name != '\0';
}

const HookSource* OpenHookSource() {
    const bool wayland = WaylandSession();
    FILE* notices = wayland && !sourceReported ? stderr : nullptr;
    sourceReported = sourceReported || wayland;
    return OpenBestSource(InputSources(), wayland, notices);
}

void ReportHookSource() {
    if (sourceReported || !WaylandSession()) return;
    sourceReported = true;
    ProbeBestSource(InputSources(), true, stderr);
}
