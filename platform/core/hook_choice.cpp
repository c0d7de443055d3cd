#include "core/hook_choice.h"

#include <cstdio>
#include <cstdlib>  // for getenv

#include "core/hook_order.h"
#include "input/evdev/evdev_source.h"
#include "input/gnome_idle/gnome_idle_source.h"
#include "input/wayland_idle/ext_idle_source.h"
#include "input/wayland_idle/kde_idle_source.h"
#include "input/xinput2/xinput2_source.h"

static const HookSources kSources = {&kXInput2Source, &kEvdevSource, &kExtIdleSource,
                                     &kKdeIdleSource, &kGnomeIdleSource};

static bool sourceReported = false;

static bool WaylandSession() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name != nullptr && *name != '\0';
}

const HookSource* OpenHookSource() {
    const bool wayland = WaylandSession();
    FILE* notices = wayland && !sourceReported ? stderr : nullptr;
    sourceReported = sourceReported || wayland;
    return OpenBestSource(kSources, wayland, notices);
}

void ReportHookSource() {
    if (sourceReported || !WaylandSession()) return;
    sourceReported = true;
    ProbeBestSource(kSources, true, stderr);
}
