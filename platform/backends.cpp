// Every backend of the platform, and the order the core tries them in. The
// only file that names them: adding a window system or an input source means
// adding it here (and its library in CMakeLists.txt).
#include "core/backends.h"

#include "input/evdev/evdev_source.h"
#include "input/gnome_idle/gnome_idle_source.h"
#include "input/wayland_idle/ext_idle_source.h"
#include "input/wayland_idle/kde_idle_source.h"
#include "input/xinput2/xinput2_source.h"
#include "wayland/wayland_connection.h"
#include "wayland/wayland_window_system.h"
#include "x11/x11_window_system.h"

// A Wayland session whose compositor offers the layer shell gets a native
// window; any other goes through X11 (on Wayland, through Xwayland).
static const WindowSystem* const kWindowSystems[] = {&kWaylandWindowSystem, &kX11WindowSystem};

// On X11 the server's raw events are exact and need no permission, so they
// come first and the devices only stand in for them.
static const HookSource* const kX11SessionSources[] = {&kXInput2Source, &kEvdevSource};

// On Wayland the server sees only the input given to X programs: the devices
// come first, then what the compositor reports, and X last.
static const HookSource* const kWaylandSessionSources[] = {
    &kEvdevSource, &kExtIdleSource, &kKdeIdleSource, &kGnomeIdleSource, &kXInput2Source};

std::span<const WindowSystem* const> BackendWindowSystems() { return kWindowSystems; }

std::span<const HookSource* const> BackendInputSources(bool waylandSession) {
    if (waylandSession) return kWaylandSessionSources;
    return kX11SessionSources;
}

bool BackendSessionIsWayland() { return WaylandConnectionCompositorAnswers(); }
