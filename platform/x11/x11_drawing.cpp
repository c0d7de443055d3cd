// Drawing on the X window of a standard window: solid fills and the frame's border.
#include "x11/x11_drawing.h"

#include <xcb/xcb.h>  // for xcb_poly_fill_rectangle

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/window_paint.h"
#include "pm.h"
#include "x11/x11_display.h"
#include "x11/x11_window.h"

// A box of frame coordinates as an X rectangle; an empty box has no extent.
static xcb_rectangle_t RectangleOf(const Box& box) {
    return xcb_rectangle_t{static_cast<int16_t>(box.x0), static_cast<int16_t>(box.y0),
                           static_cast<uint16_t>(std::max(box.x1 - box.x0, 0)),
                           static_cast<uint16_t>(std::max(box.y1 - box.y0, 0))};
}

// An X window shows what is drawn on it while it is mapped.
bool X11Drawable(const StdWindow& window) { return window.shown; }

// The boxes are in the client's coordinates: one request for all of them.
bool FillX11Boxes(StdWindow* window, const Box* boxes, int count, LONG colour) {
    const xcb_gcontext_t gc = X11FillContext(colour);
    const X11Surface* surface = X11SurfaceOf(*window);
    if (gc == 0 || surface == nullptr || !X11DisplayUp()) return false;
    xcb_rectangle_t pieces[kMaxBoxes];
    uint32_t pieceCount = 0;
    for (int i = 0; i < count && i < kMaxBoxes; ++i) {
        const Box& box = boxes[i];
        pieces[pieceCount++] = xcb_rectangle_t{static_cast<int16_t>(box.x0 + window->border),
                                               static_cast<int16_t>(box.y0 + window->border),
                                               static_cast<uint16_t>(box.x1 - box.x0),
                                               static_cast<uint16_t>(box.y1 - box.y0)};
    }
    if (pieceCount > 0) {
        xcb_poly_fill_rectangle(x11.conn, surface->xid, gc, pieceCount, pieces);
    }
    return true;
}

void PaintX11Border(StdWindow* window) {
    const X11Surface* surface = X11SurfaceOf(*window);
    if (window->border == 0 || !window->shown || window->width == 0 || window->height == 0 ||
        surface == nullptr || !X11DisplayUp()) {
        return;
    }
    xcb_rectangle_t edges[4];
    const std::array<Box, 4> boxes = BorderEdgesToPaint(*window);
    std::transform(boxes.begin(), boxes.end(), edges, RectangleOf);
    xcb_poly_fill_rectangle(x11.conn, surface->xid, x11.gc[kSlotBorder], 4, edges);
}
