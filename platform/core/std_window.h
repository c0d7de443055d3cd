// Standard windows: a frame with its client, kept here whatever window system
// shows them. The window system keeps what shows a window (an X window, a layer
// surface) in a record of its own that the window points to.
#pragma once

#include <cstdint>
#include <span>

#include "core/region.h"
#include "pm.h"

// The largest side of a frame on every window system: the largest an X window has.
inline constexpr int32_t kMaxFrameSize = 32767;

struct StdWindow {
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;  // NULLHANDLE once the client is destroyed: the frame stays
    PFNWP proc = nullptr;      // the client's window procedure
    ULONG classStyle = 0;
    int32_t border = 0;  // 1 with FCF_BORDER, drawn inside the frame
    int32_t width = 0;   // the frame's outer size as shown
    int32_t height = 0;
    bool shown = false;         // SWP_SHOW was asked for
    Region update;              // the client's part still to be painted
    HPS paint = 0;              // the presentation space of a paint in progress
    bool syncPainting = false;  // a WM_PAINT is being sent to the client now
    Region paintClip;           // what that paint may touch
    void* surface = nullptr;    // the window system's own record of the window
};

// The window whose frame or client is hwnd, or nullptr. The pointer is good
// only until a window is created or destroyed: look it up again after calling
// a window procedure.
StdWindow* FindStdWindow(HWND hwnd);

// The window whose paint or erase presentation space is hps, or nullptr.
StdWindow* FindPaintingStdWindow(HPS hps);

// Every window, in the order of creation.
std::span<StdWindow> AllStdWindows();

// The client's size: the frame's less its border.
int32_t WindowClientWidth(const StdWindow& window);
int32_t WindowClientHeight(const StdWindow& window);
Box WholeWindowClient(const StdWindow& window);

// Window coordinates (origin bottom left, y up) to the client's box
// coordinates (origin top left), clipped to the client; and back.
Box BoxOfWindowRect(const StdWindow& window, const RECTL& rect);
RECTL RectOfWindowBox(const StdWindow& window, const Box& box);

// Posts the message to the client of every window.
void PostToEveryWindowClient(ULONG msg, MPARAM mp1, MPARAM mp2);

// Destroys every window and what shows it, before the window system goes.
void DestroyAllStdWindows();
