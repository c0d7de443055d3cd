// Drawing standard windows on Wayland: each window's canvas, kept at its
// surface's scale and committed in wl_shm buffers.
#pragma once

#include <cstdint>

#include "core/region.h"
#include "core/std_window.h"
#include "pm.h"
#include "wayland/layer_surface.h"

// The scale in 120ths to draw the surface at: the one the compositor prefers
// for it, else the output's where the compositor takes buffers of another scale.
int32_t WaylandCanvasScale(const LayerSurface& surface);
// A new canvas of the window's new size for its surface, all of it to be committed.
void WaylandCanvasNew(StdWindow* window, LayerSurface* surface, int32_t width, int32_t height);
// Drops the canvas with the surface it was shown on.
void WaylandCanvasDrop(LayerSurface* surface);

// The window system's drawing entries.
bool WaylandCanvasDrawable(const StdWindow& window);
bool WaylandCanvasFillBoxes(StdWindow* window, const Box* boxes, int count, LONG colour);
void WaylandCanvasPaintBorder(StdWindow* window);
void WaylandCanvasPresent(StdWindow* window);
