// The process's connection to the Wayland compositor and the globals it uses.
#pragma once

#include <wayland-client.h>  // for wl_display, wl_compositor, wl_shm, wl_seat, wl_output

#include <cstdint>

#include "layer-shell-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

// The one output the windows go on and the screen-size query reports.
struct WaylandOutput {
    wl_output* output = nullptr;
    uint32_t name = 0;  // its global's name, to notice when it goes
    zxdg_output_v1* xdgOutput = nullptr;
    int32_t modeWidth = 0;  // the current mode, in the output's pixels
    int32_t modeHeight = 0;
    int32_t logicalWidth = 0;  // from xdg-output: the size in surface coordinates
    int32_t logicalHeight = 0;
    int32_t scale = 1;
};

struct WaylandDisplay {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    zxdg_output_manager_v1* outputManager = nullptr;
    WaylandOutput output;
    bool up = false;  // between initialize and terminate
};

extern WaylandDisplay wayland;

// True while the anchor block exists and the connection is alive.
bool WaylandUp();

// The output's size in surface coordinates, and its scale.
int32_t OutputWidth();
int32_t OutputHeight();
int32_t OutputScale();
