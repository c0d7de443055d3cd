// The window systems and input sources that the core chooses from. The core
// names none of them: platform/backends.cpp, the one file that names every
// backend, defines these (a unit test of the core defines its own).
#pragma once

#include <span>

#include "core/hook_source.h"
#include "core/window_system.h"

// The window systems in the order they are tried: the first that connects serves the session.
std::span<const WindowSystem* const> BackendWindowSystems();

// The input sources in the order they are tried on a session of this kind: the
// first that opens counts.
std::span<const HookSource* const> BackendInputSources(bool waylandSession);

// Whether the session is a Wayland one: a compositor answers at WAYLAND_DISPLAY.
// A stale WAYLAND_DISPLAY beside a working DISPLAY makes an X11 session.
bool BackendSessionIsWayland();
