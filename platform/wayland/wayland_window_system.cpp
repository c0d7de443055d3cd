// The Wayland window system's entry in the core's table.
#include "wayland/wayland_window_system.h"

#include "wayland/wayland_display.h"

static bool Alive() { return WaylandUp(); }

const WindowSystem kWaylandWindowSystem = {
    WaylandConnect,
    WaylandInitialize,
    WaylandTerminate,
    WaylandScreenValue,
    Alive,
    WaylandPollFd,
    WaylandFlush,
    WaylandReadEvents,
    CreateLayerSurface,
    PlaceLayerSurface,
    DestroyLayerSurface,
    LayerDrawable,
    FillLayerBoxes,
    PaintLayerBorder,
    PresentLayer,
};
