// Painting standard windows: update regions, the erase-background request,
// presentation spaces and solid fills, drawn by the window system in use.
#include "core/window_paint.h"

#include "core/std_window.h"
#include "core/win_anchor.h"
#include "core/window_system.h"
#include "pm.h"

static HPS nextPaint = 0x20000;

// Shows what was drawn on the window since it was last shown, where the
// window system needs to be told.
static void PresentWindow(HWND hwnd) {
    const WindowSystem* system = ActiveWindowSystem();
    StdWindow* window = FindStdWindow(hwnd);
    if (system != nullptr && window != nullptr && system->present != nullptr) {
        system->present(window);
    }
}

// Fills the part of box inside the region.
static bool FillClipped(const WindowSystem& system, StdWindow* window, const Region& clip,
                        const Box& box, LONG colour) {
    Box pieces[kMaxBoxes];
    int count = 0;
    for (int i = 0; i < clip.count; ++i) {
        const Box piece = RegionBoxIntersection(clip.boxes[i], box);
        if (!RegionBoxEmpty(piece)) pieces[count++] = piece;
    }
    return system.fillBoxes(window, pieces, count, colour);
}

// Sends WM_PAINT at once to a drawable client of a CS_SYNCPAINT class with
// something to paint; a paint asked for while one is sent waits for the queue.
static void SyncPaint(HWND client) {
    StdWindow* window = FindStdWindow(client);
    if (window == nullptr || (window->classStyle & CS_SYNCPAINT) == 0 ||
        !ActiveWindowSystem()->drawable(*window) || window->paint != 0 || window->syncPainting ||
        RegionEmpty(window->update)) {
        return;
    }
    window->syncPainting = true;
    WinSendMsg(client, WM_PAINT, 0, 0);
    if ((window = FindStdWindow(client)) != nullptr) window->syncPainting = false;
}

// Adds box (client coordinates) to the client's update region, sending
// WM_PAINT at once for a CS_SYNCPAINT class; the window may be gone when this
// returns.
static void InvalidateClient(HWND client, Box box) {
    StdWindow* window = FindStdWindow(client);
    if (window == nullptr) return;
    AddToRegion(window->update, RegionBoxIntersection(box, WholeWindowClient(*window)));
    SyncPaint(client);
}

// The client may paint the background itself through the presentation space
// in mp1 (the exposed bounds in mp2), or answer TRUE to have it erased. While
// it is painting already, the exposed part just waits for its next WM_PAINT.
static void EraseExposed(HWND client, const Region& exposed) {
    StdWindow* window = FindStdWindow(client);
    if (window->paint == 0) {
        const HPS hps = nextPaint++;
        window->paint = hps;
        window->paintClip = exposed;
        RECTL bounds = RectOfWindowBox(*window, RegionBounds(exposed));
        const MRESULT erase =
            WinSendMsg(client, WM_ERASEBACKGROUND, hps, reinterpret_cast<MPARAM>(&bounds));
        window = FindStdWindow(client);
        if (window == nullptr) return;
        if (window->paint == hps) {
            window->paint = 0;
            window->paintClip = Region{};
        }
        if (erase != 0) {
            FillClipped(*ActiveWindowSystem(), window, exposed, WholeWindowClient(*window),
                        CLR_BACKGROUND);
        }
    }
    for (int i = 0; i < exposed.count; ++i) AddToRegion(window->update, exposed.boxes[i]);
    SyncPaint(client);
}

void ExposeWindow(HWND frame, const Region& exposed) {
    StdWindow* window = FindStdWindow(frame);
    if (window == nullptr) return;
    ActiveWindowSystem()->paintBorder(window);
    if (window->client != NULLHANDLE && !RegionEmpty(exposed)) {
        EraseExposed(window->client, exposed);
    }
    PresentWindow(frame);
}

bool TakeWindowPaint(HWND filter, QMSG* qmsg) {
    const WindowSystem& system = *ActiveWindowSystem();
    for (const StdWindow& window : AllStdWindows()) {
        const bool wanted =
            filter == NULLHANDLE || filter == window.frame || filter == window.client;
        if (wanted && window.client != NULLHANDLE && window.paint == 0 &&
            !RegionEmpty(window.update) && system.drawable(window)) {
            *qmsg = QMSG{window.client, WM_PAINT, 0, 0, 0, POINTL{0, 0}, 0};
            return true;
        }
    }
    return false;
}

std::array<Box, 4> BorderEdgesToPaint(const StdWindow& window) {
    const int32_t w = window.width;
    const int32_t h = window.height;
    return {Box{0, 0, w, 1}, Box{0, h - 1, w, h}, Box{0, 1, 1, h - 1}, Box{w - 1, 1, w, h - 1}};
}

void ValidateClientPaint(HWND client) {
    if (StdWindow* window = FindStdWindow(client)) window->update = Region{};
}

extern "C" {

HPS WinBeginPaint(HWND hwnd, HPS, RECTL* update) {
    const WindowSystem* system = ActiveWindowSystem();
    StdWindow* window = FindStdWindow(hwnd);
    if (system == nullptr || window == nullptr || hwnd != window->client || window->paint != 0 ||
        !system->alive()) {
        return 0;
    }
    window->paint = nextPaint++;
    window->paintClip = window->update;
    window->update = Region{};
    if (update != nullptr) *update = RectOfWindowBox(*window, RegionBounds(window->paintClip));
    return window->paint;
}

BOOL WinEndPaint(HPS hps) {
    StdWindow* window = FindPaintingStdWindow(hps);
    if (window == nullptr) return FALSE;
    window->paint = 0;
    window->paintClip = Region{};
    PresentWindow(window->frame);
    return TRUE;
}

BOOL WinFillRect(HPS hps, const RECTL* rect, LONG colour) {
    const WindowSystem* system = ActiveWindowSystem();
    StdWindow* window = FindPaintingStdWindow(hps);
    if (system == nullptr || window == nullptr || rect == nullptr) return FALSE;
    return FillClipped(*system, window, window->paintClip, BoxOfWindowRect(*window, *rect), colour)
               ? TRUE
               : FALSE;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL) {
    const WindowSystem* system = ActiveWindowSystem();
    StdWindow* window = FindStdWindow(hwnd);
    if (system == nullptr || window == nullptr) return FALSE;
    const HWND client = window->client;
    if (hwnd == window->frame) {
        // The whole frame: its border now, its client through WM_PAINT.
        system->paintBorder(window);
        if (client != NULLHANDLE) InvalidateClient(client, WholeWindowClient(*window));
    } else {
        InvalidateClient(
            client, rect != nullptr ? BoxOfWindowRect(*window, *rect) : WholeWindowClient(*window));
    }
    PresentWindow(hwnd);
    return TRUE;
}

}  // extern "C"
