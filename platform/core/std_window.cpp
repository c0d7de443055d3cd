// Standard windows: their records and handles, and the calls that make, place,
// query and destroy them, handed to the window system for what shows them.
#include "core/std_window.h"

#include <algorithm>
#include <vector>

#include "core/win_anchor.h"
#include "core/win_class.h"
#include "core/win_queue.h"
#include "core/win_timer.h"
#include "core/window_system.h"

static std::vector<StdWindow> windows;
static HWND nextHandle = 0x10000;  // frames take even handles, their clients the next odd one

StdWindow* FindStdWindow(HWND hwnd) {
    if (hwnd == NULLHANDLE) return nullptr;
    for (StdWindow& window : windows) {
        if (window.frame == hwnd || window.client == hwnd) return &window;
    }
    return nullptr;
}

StdWindow* FindPaintingStdWindow(HPS hps) {
    if (hps == 0) return nullptr;
    for (StdWindow& window : windows) {
        if (window.paint == hps) return &window;
    }
    return nullptr;
}

std::span<StdWindow> AllStdWindows() { return windows; }

int32_t WindowClientWidth(const StdWindow& window) {
    return std::max(window.width - 2 * window.border, 0);
}

int32_t WindowClientHeight(const StdWindow& window) {
    return std::max(window.height - 2 * window.border, 0);
}

Box WholeWindowClient(const StdWindow& window) {
    return Box{0, 0, WindowClientWidth(window), WindowClientHeight(window)};
}

Box BoxOfWindowRect(const StdWindow& window, const RECTL& rect) {
    const int32_t width = WindowClientWidth(window);
    const int32_t height = WindowClientHeight(window);
    return Box{SaturateToLong(rect.xLeft, 0, width),
               SaturateToLong(int64_t{height} - rect.yTop, 0, height),
               SaturateToLong(rect.xRight, 0, width),
               SaturateToLong(int64_t{height} - rect.yBottom, 0, height)};
}

RECTL RectOfWindowBox(const StdWindow& window, const Box& box) {
    if (RegionBoxEmpty(box)) return RECTL{0, 0, 0, 0};
    const int32_t height = WindowClientHeight(window);
    return RECTL{box.x0, height - box.y1, box.x1, height - box.y0};
}

void PostToEveryWindowClient(ULONG msg, MPARAM mp1, MPARAM mp2) {
    for (const StdWindow& window : windows) {
        if (window.client != NULLHANDLE) PostToQueue(window.client, msg, mp1, mp2);
    }
}

void DestroyAllStdWindows() {
    if (const WindowSystem* system = ActiveWindowSystem()) {
        for (StdWindow& window : windows) system->destroySurface(&window);
    }
    windows.clear();
}

extern "C" {

HWND WinCreateStdWindow(HWND parent, ULONG, ULONG* frameCreateFlags, const char* className,
                        const char* title, ULONG, HMODULE, ULONG, HWND* client) {
    if (client != nullptr) *client = NULLHANDLE;
    const WindowSystem* system = ActiveWindowSystem();
    WindowClassInfo cls{};
    if (system == nullptr || parent != HWND_DESKTOP || className == nullptr ||
        !FindWindowClass(className, &cls)) {
        return NULLHANDLE;
    }
    const ULONG flags = frameCreateFlags != nullptr ? *frameCreateFlags : 0;
    StdWindow window;
    window.frame = nextHandle;
    window.client = nextHandle + 1;
    window.proc = cls.proc;
    window.classStyle = cls.style;
    window.border = (flags & FCF_BORDER) != 0 ? 1 : 0;
    if (!system->createSurface(&window, flags, className, title != nullptr ? title : "")) {
        return NULLHANDLE;
    }
    nextHandle += 2;
    windows.push_back(window);

    // A client that answers WM_CREATE with nonzero refuses to be created.
    if (WinSendMsg(window.client, WM_CREATE, 0, 0) != 0) {
        WinDestroyWindow(window.frame);
        return NULLHANDLE;
    }
    if (FindStdWindow(window.frame) == nullptr) return NULLHANDLE;
    if (client != nullptr) *client = window.client;
    return window.frame;
}

BOOL WinSetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags) {
    const WindowSystem* system = ActiveWindowSystem();
    StdWindow* window = FindStdWindow(hwnd);
    if (system == nullptr || window == nullptr || hwnd != window->frame) return FALSE;
    return system->placeSurface(window, behind, x, y, cx, cy, flags) ? TRUE : FALSE;
}

BOOL WinDestroyWindow(HWND hwnd) {
    const WindowSystem* system = ActiveWindowSystem();
    StdWindow* window = FindStdWindow(hwnd);
    if (system == nullptr || window == nullptr) return FALSE;
    StopWindowTimers(hwnd);
    if (hwnd == window->client) {
        // The frame stays, empty.
        window->client = NULLHANDLE;
        window->proc = nullptr;
        return TRUE;
    }
    if (window->client != NULLHANDLE) StopWindowTimers(window->client);
    system->destroySurface(window);
    windows.erase(windows.begin() + (window - windows.data()));
    return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect) {
    const StdWindow* window = FindStdWindow(hwnd);
    if (window == nullptr || rect == nullptr) return FALSE;
    if (hwnd == window->frame) {
        *rect = RECTL{0, 0, window->width, window->height};
    } else {
        *rect = RECTL{0, 0, WindowClientWidth(*window), WindowClientHeight(*window)};
    }
    return TRUE;
}

HWND WinQueryWindow(HWND hwnd, LONG relation) {
    const StdWindow* window = FindStdWindow(hwnd);
    if (window == nullptr || relation != QW_PARENT) return NULLHANDLE;
    return hwnd == window->client ? window->frame : HWND_DESKTOP;
}

}  // extern "C"
