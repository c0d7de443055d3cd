// Which of the hook's sources to try on a session, in order, and saying which counts.
#pragma once

#include <cstdio>

#include "core/hook_source.h"

// The line written on a Wayland session when no source can count there.
inline constexpr const char* kNoSourceNotice =
    "busyhook: no input can be counted on this desktop; allow reading /dev/input "
    "(see busybar(1))\n";

// One source of each kind.
struct HookSources {
    const HookSource* xinput2;    // the X server's raw events
    const HookSource* evdev;      // the kernel's input devices
    const HookSource* extIdle;    // the compositor's ext_idle_notifier_v1
    const HookSource* kdeIdle;    // the compositor's org_kde_kwin_idle
    const HookSource* gnomeIdle;  // GNOME's idle monitor on the session bus
};

// Opens the first source that works on a session of this kind and returns it,
// nullptr when none does. On X11 the server's raw events are exact and need no
// permission, so they come first and the devices only stand in for them. On
// Wayland the server sees only the input given to X programs: the devices come
// first, then what the compositor reports, and X last. With a stream for
// notices, one line there says what the source counts and misses, or that
// nothing can be counted.
const HookSource* OpenBestSource(const HookSources& sources, bool waylandSession, FILE* notices);

// The source that OpenBestSource would open, tried and said the same way but
// closed again: for a process whose hook another process holds.
const HookSource* ProbeBestSource(const HookSources& sources, bool waylandSession, FILE* notices);
