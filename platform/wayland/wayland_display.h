// The process's connection to the Wayland compositor and the globals it uses,
// which the whole backend reads; wayland_connection.cpp fills and empties them.
#pragma once

#include <wayland-client.h>  // for wl_display, wl_compositor, wl_shm, wl_seat

#include <cstdint>

#include "fractional-scale-v1-client-protocol.h"
#include "layer-shell-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

struct WaylandDisplay {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    zxdg_output_manager_v1* outputManager = nullptr;
    // Both or neither: a buffer at a fractional scale is shown through a viewport.
    wp_fractional_scale_manager_v1* fractionalScale = nullptr;
    wp_viewporter* viewporter = nullptr;
    bool up = false;  // between initialize and terminate
};

extern WaylandDisplay wayland;

// True while a connection is open and has no error.
bool WaylandDisplayConnected();
// True while the anchor block exists and the connection is alive.
bool WaylandDisplayUp();
