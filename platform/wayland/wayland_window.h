// Standard windows on Wayland: the window system's entries that make, place
// and free a window's layer surface, and the steps taken after each dispatch.
#pragma once

#include "core/std_window.h"
#include "pm.h"

bool WaylandWindowCreate(StdWindow* window, ULONG flags, const char* className, const char* title);
bool WaylandWindowPlace(StdWindow* window, HWND behind, LONG x, LONG y, LONG cx, LONG cy,
                        ULONG flags);
void WaylandWindowDestroy(StdWindow* window);

// Moves surfaces off outputs that went away or closed them, once per dispatch.
void WaylandWindowFollowOutputs();

// Handles the configure events and scale changes that dispatching gathered:
// acknowledges them and redraws a window whose size or scale they changed.
// Done after dispatching, so window procedures never run inside a listener.
void WaylandWindowHandleConfigures();
