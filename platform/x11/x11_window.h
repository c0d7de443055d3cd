// What shows a standard window on X11: one X window holding the frame's border
// and the client, so the client's X coordinates are the window's shifted by
// the border.
#pragma once

#include <xcb/xcb.h>  // for xcb_window_t

#include <cstdint>

#include "core/region.h"
#include "core/std_window.h"
#include "pm.h"

struct X11Surface {
    HWND frame = NULLHANDLE;
    xcb_window_t xid = 0;
    int32_t left = 0;  // the frame's outer top-left corner in X root coordinates
    int32_t top = 0;
    int32_t askedLeft = 0;  // where the last placing asked the top-left corner to go
    int32_t askedTop = 0;
    bool checkPlace = false;       // the window manager's next notice of the place is to be checked
    bool clickedForFocus = false;  // clicked; the next loss of the focus is to be checked
    bool destroyedByServer = false;  // another client destroyed the X window
    Region exposed;                  // exposures gathered until the last of a series
};

// The X11 part of a window: the record its surface points to, found among this
// window system's own (never cast); nullptr for a window without one.
X11Surface* X11SurfaceOf(const StdWindow& window);

// The window shown by the X window, or nullptr. Good until a window is created or destroyed.
StdWindow* FindX11Window(xcb_window_t xid);

// The X window's entries in the window system's table: made, placed, destroyed.
bool CreateX11Surface(StdWindow* window, ULONG flags, const char* className, const char* title);
bool PlaceX11Surface(StdWindow* window, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags);
void DestroyX11Surface(StdWindow* window);
