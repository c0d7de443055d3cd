#include "core/window_system_choice.h"

#include <cstdio>

#include "wayland/wayland_window_system.h"
#include "x11/x11_window_system.h"

// A Wayland session whose compositor offers the layer shell gets a native
// window; any other goes through X11 (on Wayland, through Xwayland).
const WindowSystem* ChooseWindowSystem(char* why, size_t size) {
    const char* waylandMissing = "";
    if (kWaylandWindowSystem.connect(&waylandMissing)) return &kWaylandWindowSystem;
    const char* x11Missing = "";
    if (kX11WindowSystem.connect(&x11Missing)) return &kX11WindowSystem;
    std::snprintf(why, size, "No window system: %s, and %s", waylandMissing, x11Missing);
    return nullptr;
}
