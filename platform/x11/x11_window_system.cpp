// The X11 window system's entry in the core's table.
#include "x11/x11_window_system.h"

#include <xcb/xcb.h>  // for xcb_flush, xcb_get_file_descriptor

#include "x11/x11_display.h"
#include "x11/x11_drawing.h"
#include "x11/x11_events.h"
#include "x11/x11_window.h"

static bool Alive() { return X11DisplayUp(); }

static int PollFd() { return xcb_get_file_descriptor(x11.conn); }

static void Flush() { xcb_flush(x11.conn); }

// What is drawn goes to the server with the next flush: nothing to present.
const WindowSystem kX11WindowSystem = {
    .connect = X11Connect,
    .initialize = X11Initialize,
    .terminate = X11Terminate,
    .screenValue = X11ScreenValue,
    .alive = Alive,
    .pollFd = PollFd,
    .flush = Flush,
    .readEvents = ReadX11Events,
    .createSurface = CreateX11Surface,
    .placeSurface = PlaceX11Surface,
    .destroySurface = DestroyX11Surface,
    .drawable = X11Drawable,
    .fillBoxes = FillX11Boxes,
    .paintBorder = PaintX11Border,
    .present = nullptr,
};
