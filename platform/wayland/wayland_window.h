// Standard windows on Wayland: a frame and its client on one layer surface.
#pragma once

#include <wayland-client.h>  // for wl_surface

#include "pm.h"

// The client whose frame is on surface; NULLHANDLE for another surface.
HWND ClientOfSurface(const wl_surface* surface);

// Handles the configure events and scale changes that dispatching gathered:
// acknowledges them and redraws a window whose size or scale they changed.
// Done after dispatching, so window procedures never run inside a listener.
void HandleLayerConfigures();

void DestroyAllLayerWindows();
