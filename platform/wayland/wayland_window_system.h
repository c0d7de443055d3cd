// The Wayland window system: its entry in the core's table, and the calls behind it.
#pragma once

#include "core/region.h"
#include "core/std_window.h"
#include "core/window_system.h"
#include "pm.h"

extern const WindowSystem kWaylandWindowSystem;

// wayland_display.cpp
bool WaylandConnect(const char** why);

// Whether a Wayland compositor answers at WAYLAND_DISPLAY (set and not empty):
// the session is a Wayland one, whether or not the meter can be a layer
// surface there. Connects and disconnects at once; says nothing.
bool WaylandCompositorAnswers();
bool WaylandInitialize();
void WaylandTerminate();
LONG WaylandScreenValue(LONG index);
int WaylandPollFd();
void WaylandFlush();
void WaylandReadEvents();

// wayland_window.cpp
bool CreateLayerSurface(StdWindow* window, ULONG flags, const char* className, const char* title);
bool PlaceLayerSurface(StdWindow* window, HWND behind, LONG x, LONG y, LONG cx, LONG cy,
                       ULONG flags);
void DestroyLayerSurface(StdWindow* window);

// wayland_canvas.cpp
bool LayerDrawable(const StdWindow& window);
bool FillLayerBoxes(StdWindow* window, const Box* boxes, int count, LONG colour);
void PaintLayerBorder(StdWindow* window);
void PresentLayer(StdWindow* window);
