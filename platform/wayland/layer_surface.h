// What shows a standard window on Wayland: a layer surface on the top layer,
// placed at the nearest corner of the output, and the canvas it is drawn from.
// The records of every window, and the one way from a window to its own.
#pragma once

#include <wayland-client.h>  // for wl_surface

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "core/region.h"
#include "core/std_window.h"
#include "fractional-scale-v1-client-protocol.h"
#include "layer-shell-client-protocol.h"
#include "pm.h"
#include "viewporter-client-protocol.h"
#include "wayland/output_following.h"
#include "wayland/shm_buffer.h"

struct LayerSurface {
    std::string layerNamespace;
    int32_t x = 0;  // the frame's bottom left corner on the output, y up
    int32_t y = 0;
    int32_t askedWidth = 0;  // the frame's outer size as placed, for the next configure
    int32_t askedHeight = 0;
    wl_surface* surface = nullptr;  // nullptr while shown only when no output can take it
    zwlr_layer_surface_v1* layer = nullptr;
    uint32_t output = 0;            // the global name of the output the surface is on
    bool closed = false;            // the compositor took the surface away
    Stranding stranding;            // closed with no other output to go to
    bool keysAsked = false;         // the surface asks for the keyboard after a click
    bool configured = false;        // a configure was acknowledged: buffers may be attached
    bool configurePending = false;  // a configure came and is not acknowledged yet
    uint32_t configureSerial = 0;
    int32_t configureWidth = 0;
    int32_t configureHeight = 0;
    // Where the compositor offers fractional scales: the buffer is drawn at the
    // scale it prefers for the surface and shown at the surface's size.
    wp_viewport* viewport = nullptr;
    wp_fractional_scale_v1* fractionalScale = nullptr;
    int32_t preferredScale = 0;    // in 120ths; 0 until the compositor says
    int32_t scale = 0;             // the canvas's scale in 120ths; 0 until the first configure
    std::vector<uint32_t> canvas;  // the buffer's pixels: the frame's size mapped to the scale
    Region damage;                 // canvas changes not yet committed, in frame coordinates
    std::list<ShmBuffer> buffers;
};

// A new record for the window, which points to it from now on.
LayerSurface& LayerSurfaceAdd(StdWindow* window, const char* layerNamespace);
// Frees the window's record; the window points to none any more.
void LayerSurfaceRemove(StdWindow* window);

// The window's record; nullptr when the window points to none of these.
LayerSurface* LayerSurfaceOf(const StdWindow& window);
// The record whose layer surface this is; nullptr for none.
LayerSurface* LayerSurfaceOfLayer(const zwlr_layer_surface_v1* layer);
// The client whose frame is on surface; NULLHANDLE for another surface.
HWND LayerSurfaceClient(const wl_surface* surface);
