// Standard windows (a frame and its client on one X window) and their painting.
#pragma once

#include <xcb/xcb.h>  // for xcb_window_t, xcb_expose_event_t

#include <cstdint>

#include "core/region.h"
#include "pm.h"

// A frame with its client. The frame's border is drawn inside the X window,
// so the client's X coordinates are the window's shifted by the border.
struct StdWindow {
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
    xcb_window_t xid = 0;
    PFNWP proc = nullptr;  // the client's window procedure
    ULONG classStyle = 0;
    int32_t border = 0;  // 1 with FCF_BORDER
    int32_t width = 0;   // the frame's outer size
    int32_t height = 0;
    int32_t left = 0;  // the frame's outer top-left corner in X root coordinates
    int32_t top = 0;
    bool shown = false;
    int32_t askedLeft = 0;  // where the last placing asked the top-left corner to go
    int32_t askedTop = 0;
    bool checkPlace = false;       // the window manager's next notice of the place is to be checked
    bool clickedForFocus = false;  // clicked; the next loss of the focus is to be checked
    bool destroyedByServer = false;  // another client destroyed the X window
    Region exposed;                  // exposures gathered until the last of a series
    Region update;                   // the client's part still to be painted
    HPS paint = 0;                   // the presentation space of a paint in progress
    bool syncPainting = false;       // a WM_PAINT is being sent to the client now
    Region paintClip;                // what that paint may touch
};

// The window whose frame or client is hwnd, or nullptr. The pointer is good
// only until a window is created or destroyed: look it up again after calling
// a window procedure.
StdWindow* FindWindow(HWND hwnd);

// The window whose paint or erase presentation space is hps, or nullptr.
StdWindow* FindPaintWindow(HPS hps);

// A shown window whose client has an update region and is not painting, for
// the filter window (any when NULLHANDLE); nullptr when none.
StdWindow* FindWindowToPaint(HWND filter);

int32_t ClientWidth(const StdWindow& window);
int32_t ClientHeight(const StdWindow& window);

// Reads every event waiting on the connection and turns each into messages.
void ReadWindowEvents();

void DestroyAllWindows();

// Posts the message to the client of every window.
void PostToEveryClient(ULONG msg, MPARAM mp1, MPARAM mp2);

// Painting (win_paint.cpp). Boxes are in the client's X coordinates.
// Adds box to the client's update region, sending WM_PAINT at once for a
// CS_SYNCPAINT class; the window may be gone when this returns.
void InvalidateClient(HWND client, Box box);

// Paints the frame's border, erases the exposed part of the client when the
// client asks for it through WM_ERASEBACKGROUND, and adds that part to the
// update region; the window may be gone when this returns.
void ExposeWindow(HWND frame);

// The next window waiting for WM_PAINT, as a message for it; false when none.
bool TakePaint(HWND filter, QMSG* qmsg);

// Forgets the window's update region (WM_PAINT's default).
void ValidateClient(HWND client);
