/*
 * Holds the one connection record and tells from the display's error whether it lives.
 */
#include "wayland/wayland_display.h"

WaylandDisplay wayland;

bool WaylandDisplayConnected() {
    return wayland.display != nullptr && wl_display_get_error(wayland.display) == 0;
}

bool WaylandDisplayUp() { return wayland.up && wl_display_get_error(wayland.display) == 0; }
