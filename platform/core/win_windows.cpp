// The window and painting calls, handed to the window system in use.
#include "core/window_system.h"
#include "pm.h"

extern "C" {

HWND WinCreateStdWindow(HWND parent, ULONG, ULONG* frameCreateFlags, const char* className,
                        const char* title, ULONG, HMODULE, ULONG, HWND* client) {
    if (client != nullptr) *client = NULLHANDLE;
    const WindowSystem* system = ActiveWindowSystem();
    if (system == nullptr || parent != HWND_DESKTOP || className == nullptr) return NULLHANDLE;
    const ULONG flags = frameCreateFlags != nullptr ? *frameCreateFlags : 0;
    return system->createStdWindow(flags, className, title != nullptr ? title : "", client);
}

BOOL WinSetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags) {
    const WindowSystem* system = ActiveWindowSystem();
    return system != nullptr ? system->setWindowPos(hwnd, behind, x, y, cx, cy, flags) : FALSE;
}

BOOL WinDestroyWindow(HWND hwnd) {
    const WindowSystem* system = ActiveWindowSystem();
    return system != nullptr ? system->destroyWindow(hwnd) : FALSE;
}

BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect) {
    const WindowSystem* system = ActiveWindowSystem();
    return system != nullptr && rect != nullptr ? system->queryWindowRect(hwnd, rect) : FALSE;
}

HWND WinQueryWindow(HWND hwnd, LONG relation) {
    const WindowSystem* system = ActiveWindowSystem();
    if (system == nullptr || relation != QW_PARENT || !system->windowExists(hwnd)) {
        return NULLHANDLE;
    }
    const HWND frame = system->frameOf(hwnd);
    return frame != NULLHANDLE ? frame : HWND_DESKTOP;
}

HPS WinBeginPaint(HWND hwnd, HPS, RECTL* update) {
    const WindowSystem* system = ActiveWindowSystem();
    return system != nullptr ? system->beginPaint(hwnd, update) : 0;
}

BOOL WinEndPaint(HPS hps) {
    const WindowSystem* system = ActiveWindowSystem();
    return system != nullptr ? system->endPaint(hps) : FALSE;
}

BOOL WinFillRect(HPS hps, const RECTL* rect, LONG colour) {
    const WindowSystem* system = ActiveWindowSystem();
    return system != nullptr && rect != nullptr ? system->fillRect(hps, rect, colour) : FALSE;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL) {
    const WindowSystem* system = ActiveWindowSystem();
    return system != nullptr ? system->invalidateRect(hwnd, rect) : FALSE;
}

}  // extern "C"
