// The process's connection to the Wayland compositor and the globals it uses.
#pragma once

#include <wayland-client.h>  // for wl_display, wl_compositor, wl_shm, wl_seat

#include <cstdint>

#include "layer-shell-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

struct WaylandDisplay {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    zxdg_output_manager_v1* outputManager = nullptr;
    bool up = false;  // between initialize and terminate
};

extern WaylandDisplay wayland;

// True while the anchor block exists and the connection is alive.
bool WaylandUp();
