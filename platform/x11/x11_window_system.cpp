// The X11 window system's entry in the core's table.
#include "x11/x11_window_system.h"

#include <xcb/xcb.h>  // for xcb_flush, xcb_get_file_descriptor

#include "x11/x11_display.h"

static bool Alive() { return DisplayUp(); }

static int PollFd() { return xcb_get_file_descriptor(display.conn); }

static void Flush() { xcb_flush(display.conn); }

// What is drawn goes to the server with the next flush: nothing to present.
const WindowSystem kX11WindowSystem = {
    X11Connect,
    X11Initialize,
    X11Terminate,
    X11ScreenValue,
    Alive,
    PollFd,
    Flush,
    ReadX11Events,
    CreateX11Surface,
    PlaceX11Surface,
    DestroyX11Surface,
    X11Drawable,
    FillX11Boxes,
    PaintX11Border,
    nullptr,
};
