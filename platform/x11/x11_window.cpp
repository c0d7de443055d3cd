// Standard windows on X11: making, placing and destroying the X window of each.
#include "x11/x11_window.h"

#include <xcb/xcb.h>  // for xcb_create_window, xcb_configure_window

#include <algorithm>
#include <list>

#include "pm.h"
#include "x11/x11_display.h"
#include "x11/x11_window_properties.h"

// X keeps positions in 16 bits, and sizes up to kMaxFrameSize keep position + size in range.
static constexpr int32_t kMinCoordinate = -32768;
static constexpr int32_t kMaxCoordinate = 32767;

static constexpr uint32_t kWindowEvents =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS |
    XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_BUTTON_PRESS |
    XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_PROPERTY_CHANGE;

// One a window; a list, so that the windows' pointers to them stay good.
static std::list<X11Surface> surfaces;

X11Surface* X11SurfaceOf(const StdWindow& window) {
    for (X11Surface& surface : surfaces) {
        if (&surface == window.surface) return &surface;
    }
    return nullptr;
}

StdWindow* FindX11Window(xcb_window_t xid) {
    for (const X11Surface& surface : surfaces) {
        if (surface.xid == xid) return FindStdWindow(surface.frame);
    }
    return nullptr;
}

// Fits one axis of a frame, [start, start + size) in X root coordinates, into
// what X can hold. A frame longer than X allows keeps the part that lies
// within [-16384, 16383), which holds any screen, so the screen still shows
// what it would of the whole frame; a frame wholly outside that range is off
// the screen either way and keeps its clamped position.
static void FitAxis(int64_t start, int64_t size, int32_t* fittedStart, int32_t* fittedSize) {
    constexpr int64_t kKeptLow = -16384;
    constexpr int64_t kKeptHigh = kKeptLow + kMaxFrameSize;
    const int64_t keptStart = std::max(start, kKeptLow);
    const int64_t keptEnd = std::min(start + size, kKeptHigh);
    if (size > kMaxFrameSize && keptEnd > keptStart) {
        start = keptStart;
        size = keptEnd - keptStart;
    }
    *fittedStart = SaturateToLong(start, kMinCoordinate, kMaxCoordinate);
    *fittedSize = SaturateToLong(size, 0, kMaxFrameSize);
}

bool CreateX11Surface(StdWindow* window, ULONG flags, const char* className, const char* title) {
    if (!X11DisplayUp()) return false;
    X11Surface& surface = surfaces.emplace_back();
    surface.frame = window->frame;
    surface.xid = xcb_generate_id(x11.conn);
    // No background: the frame erases and the client paints, so exposures do not flash. Under
    // weston the window is left unmanaged, since a managed one gets the focus as it maps.
    const uint32_t unmanaged = WindowManagerIsWeston() ? 1 : 0;
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, unmanaged, kWindowEvents};
    xcb_create_window(x11.conn, XCB_COPY_FROM_PARENT, surface.xid, x11.screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, x11.screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    SetWindowProperties(surface.xid, className, title, (flags & FCF_TASKLIST) != 0);
    window->surface = &surface;
    return true;
}

bool PlaceX11Surface(StdWindow* window, HWND behind, LONG x, LONG y, LONG cx, LONG cy,
                     ULONG flags) {
    X11Surface* surface = X11SurfaceOf(*window);
    if (surface == nullptr || !X11DisplayUp()) return false;
    const bool sizing = (flags & SWP_SIZE) != 0;
    const int64_t width = sizing ? cx : window->width;
    const int64_t height = sizing ? cy : window->height;
    int64_t left = surface->left;
    int64_t top = surface->top;
    if ((flags & SWP_MOVE) != 0) {
        // The platform's x and y are the bottom left corner counted from the bottom left of
        // the screen that placement measures, y upwards.
        const RootBox& area = x11.area;
        left = int64_t{area.x} + x;
        top = int64_t{area.y} + area.height - y - height;
    } else if (sizing) {
        // A new height keeps the bottom edge where it was.
        top = int64_t{surface->top} + window->height - height;
    }
    if ((flags & (SWP_MOVE | SWP_SIZE)) != 0) {
        FitAxis(left, width, &surface->left, &window->width);
        FitAxis(top, height, &surface->top, &window->height);
    }
    uint32_t values[5];
    uint16_t mask = 0;
    size_t count = 0;
    if ((flags & (SWP_MOVE | SWP_SIZE)) != 0) {
        mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
        values[count++] = static_cast<uint32_t>(surface->left);
        values[count++] = static_cast<uint32_t>(surface->top);
        SetX11SizeHints(surface->xid, surface->left, surface->top, window->width, window->height);
        surface->askedLeft = surface->left;
        surface->askedTop = surface->top;
        surface->checkPlace = true;
    }
    if ((flags & SWP_SIZE) != 0) {
        mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
        values[count++] = static_cast<uint32_t>(std::max(window->width, 1));
        values[count++] = static_cast<uint32_t>(std::max(window->height, 1));
    }
    if ((flags & SWP_ZORDER) != 0 && behind == HWND_TOP) {
        mask |= XCB_CONFIG_WINDOW_STACK_MODE;
        values[count++] = XCB_STACK_MODE_ABOVE;
    }
    if (mask != 0) xcb_configure_window(x11.conn, surface->xid, mask, values);
    if ((flags & SWP_SHOW) != 0 && !window->shown) {
        window->shown = true;
        xcb_map_window(x11.conn, surface->xid);
    }
    return true;
}

// A window that another client destroyed is not destroyed again.
void DestroyX11Surface(StdWindow* window) {
    const X11Surface* surface = X11SurfaceOf(*window);
    if (surface == nullptr) return;
    if (X11DisplayUp() && !surface->destroyedByServer) xcb_destroy_window(x11.conn, surface->xid);
    std::erase_if(surfaces, [surface](const X11Surface& s) { return &s == surface; });
    window->surface = nullptr;
}
