// The X11 window system's entry in the core's table: the loop's view of the
// XCB connection and of the windows on it.
#include "x11/x11_window_system.h"

#include <xcb/xcb.h>  // for xcb_flush, xcb_get_file_descriptor

#include "x11/x11_display.h"
#include "x11/x11_window.h"

static bool Alive() { return DisplayUp(); }

static int PollFd() { return xcb_get_file_descriptor(display.conn); }

static void Flush() { xcb_flush(display.conn); }

static bool WindowExists(HWND hwnd) { return FindWindow(hwnd) != nullptr; }

static PFNWP ClientProc(HWND hwnd) {
    const StdWindow* window = FindWindow(hwnd);
    return window != nullptr && hwnd == window->client ? window->proc : nullptr;
}

static HWND FrameOf(HWND hwnd) {
    const StdWindow* window = FindWindow(hwnd);
    return window != nullptr && hwnd == window->client ? window->frame : NULLHANDLE;
}

const WindowSystem kX11WindowSystem = {
    X11Connect,
    X11Initialize,
    X11Terminate,
    X11ScreenValue,
    Alive,
    PollFd,
    Flush,
    ReadWindowEvents,
    WindowExists,
    ClientProc,
    FrameOf,
    TakePaint,
    ValidateClient,
    X11CreateStdWindow,
    X11SetWindowPos,
    X11DestroyWindow,
    X11QueryWindowRect,
    X11BeginPaint,
    X11EndPaint,
    X11FillRect,
    X11InvalidateRect,
};
