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

static const HookSources kInputSources = {&kXInput2Source, &kEvdevSource, &kExtIdleSource,
                                          &kKdeIdleSource, &kGnomeIdleSource};

std::span<const WindowSystem* const> WindowSystems() { return kWindowSystems; }

const HookSources& InputSources() { return kInputSources; }

bool IsWaylandSession() { return WaylandConnectionCompositorAnswers(); }
