// Painting: update regions, presentation spaces, solid fills and the frame's border.
#include <xcb/xcb.h>  // for xcb_poly_fill_rectangle

#include <algorithm>
#include <cstdint>

#include "pm.h"
#include "x11/x11_display.h"
#include "x11/x11_window.h"
#include "x11/x11_window_system.h"

static HPS nextPaint = 0x20000;

static Box WholeClient(const StdWindow& window) {
    return Box{0, 0, ClientWidth(window), ClientHeight(window)};
}

// Window coordinates (origin bottom left, y up) to the client's X coordinates,
// clipped to the client.
static Box BoxOfRect(const StdWindow& window, const RECTL& rect) {
    const int64_t width = ClientWidth(window);
    const int64_t height = ClientHeight(window);
    auto clamp = [](int64_t value, int64_t high) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, 0, high));
    };
    return Box{clamp(rect.xLeft, width), clamp(height - rect.yTop, height),
               clamp(rect.xRight, width), clamp(height - rect.yBottom, height)};
}

static RECTL RectOfBox(const StdWindow& window, const Box& box) {
    if (BoxEmpty(box)) return RECTL{0, 0, 0, 0};
    const int32_t height = ClientHeight(window);
    return RECTL{box.x0, height - box.y1, box.x1, height - box.y0};
}

// Fills the part of box inside the region, in one request.
static void FillClipped(const StdWindow& window, const Region& clip, const Box& box,
                        xcb_gcontext_t gc) {
    xcb_rectangle_t pieces[kMaxBoxes];
    uint32_t count = 0;
    for (int i = 0; i < clip.count; ++i) {
        const Box piece = Intersection(clip.boxes[i], box);
        if (BoxEmpty(piece)) continue;
        pieces[count++] = xcb_rectangle_t{static_cast<int16_t>(piece.x0 + window.border),
                                          static_cast<int16_t>(piece.y0 + window.border),
                                          static_cast<uint16_t>(piece.x1 - piece.x0),
                                          static_cast<uint16_t>(piece.y1 - piece.y0)};
    }
    if (count > 0) xcb_poly_fill_rectangle(display.conn, window.xid, gc, count, pieces);
}

static void PaintBorder(const StdWindow& window) {
    if (window.border == 0 || !window.shown || window.width == 0 || window.height == 0) return;
    const auto w = static_cast<uint16_t>(window.width);
    const auto h = static_cast<uint16_t>(window.height);
    const auto side = static_cast<uint16_t>(std::max(window.height - 2, 0));
    const xcb_rectangle_t edges[4] = {
        {0, 0, w, 1},
        {0, static_cast<int16_t>(h - 1), w, 1},
        {0, 1, 1, side},
        {static_cast<int16_t>(w - 1), 1, 1, side},
    };
    xcb_poly_fill_rectangle(display.conn, window.xid, display.gc[kSlotBorder], 4, edges);
}

// Sends WM_PAINT at once to a shown client of a CS_SYNCPAINT class with
// something to paint; a paint asked for while one is sent waits for the queue.
static void SyncPaint(HWND client) {
    StdWindow* window = FindWindow(client);
    if (window == nullptr || (window->classStyle & CS_SYNCPAINT) == 0 || !window->shown ||
        window->paint != 0 || window->syncPainting || RegionEmpty(window->update)) {
        return;
    }
    window->syncPainting = true;
    WinSendMsg(client, WM_PAINT, 0, 0);
    if ((window = FindWindow(client)) != nullptr) window->syncPainting = false;
}

void InvalidateClient(HWND client, Box box) {
    StdWindow* window = FindWindow(client);
    if (window == nullptr) return;
    AddToRegion(window->update, Intersection(box, WholeClient(*window)));
    SyncPaint(client);
}

void ExposeWindow(HWND frame) {
    StdWindow* window = FindWindow(frame);
    if (window == nullptr) return;
    const Region exposed = window->exposed;
    window->exposed = Region{};
    PaintBorder(*window);
    const HWND client = window->client;
    if (client == NULLHANDLE || RegionEmpty(exposed)) return;

    // The client may paint the background itself through the presentation
    // space in mp1 (the exposed bounds in mp2), or answer TRUE to have it
    // erased. While it is painting already, the exposed part just waits for
    // its next WM_PAINT.
    if (window->paint == 0) {
        const HPS hps = nextPaint++;
        window->paint = hps;
        window->paintClip = exposed;
        RECTL bounds = RectOfBox(*window, Bounds(exposed));
        const MRESULT erase =
            WinSendMsg(client, WM_ERASEBACKGROUND, hps, reinterpret_cast<MPARAM>(&bounds));
        window = FindWindow(client);
        if (window == nullptr) return;
        if (window->paint == hps) {
            window->paint = 0;
            window->paintClip = Region{};
        }
        if (erase != 0) {
            FillClipped(*window, exposed, WholeClient(*window), display.gc[kSlotBackground]);
        }
    }
    for (int i = 0; i < exposed.count; ++i) AddToRegion(window->update, exposed.boxes[i]);
    SyncPaint(client);
}

bool TakePaint(HWND filter, QMSG* qmsg) {
    const StdWindow* window = FindWindowToPaint(filter);
    if (window == nullptr) return false;
    *qmsg = QMSG{window->client, WM_PAINT, 0, 0, 0, POINTL{0, 0}, 0};
    return true;
}

void ValidateClient(HWND client) {
    if (StdWindow* window = FindWindow(client)) window->update = Region{};
}

HPS X11BeginPaint(HWND hwnd, RECTL* update) {
    StdWindow* window = FindWindow(hwnd);
    if (window == nullptr || hwnd != window->client || window->paint != 0 || !DisplayUp()) {
        return 0;
    }
    window->paint = nextPaint++;
    window->paintClip = window->update;
    window->update = Region{};
    if (update != nullptr) *update = RectOfBox(*window, Bounds(window->paintClip));
    return window->paint;
}

BOOL X11EndPaint(HPS hps) {
    StdWindow* window = FindPaintWindow(hps);
    if (window == nullptr) return FALSE;
    window->paint = 0;
    window->paintClip = Region{};
    return TRUE;
}

BOOL X11FillRect(HPS hps, const RECTL* rect, LONG colour) {
    const StdWindow* window = FindPaintWindow(hps);
    const xcb_gcontext_t gc = FillContext(colour);
    if (window == nullptr || gc == 0 || !DisplayUp()) return FALSE;
    FillClipped(*window, window->paintClip, BoxOfRect(*window, *rect), gc);
    return TRUE;
}

BOOL X11InvalidateRect(HWND hwnd, const RECTL* rect) {
    StdWindow* window = FindWindow(hwnd);
    if (window == nullptr) return FALSE;
    const HWND client = window->client;
    if (hwnd == window->frame) {
        // The whole frame: its border now, its client through WM_PAINT.
        PaintBorder(*window);
        if (client != NULLHANDLE) InvalidateClient(client, WholeClient(*window));
        return TRUE;
    }
    InvalidateClient(client, rect != nullptr ? BoxOfRect(*window, *rect) : WholeClient(*window));
    return TRUE;
}
