// The paint protocol that every window system shares: update regions, the
// erase-background request, WM_PAINT at once for CS_SYNCPAINT classes, and
// the WM_PAINT that the queue hands out when nothing else waits.
#pragma once

#include <array>

#include "core/region.h"
#include "core/std_window.h"
#include "pm.h"

// A part of the frame's client is to be drawn anew (uncovered on X11, a new
// canvas on Wayland): paints the border, erases that part when the client
// asks for it through WM_ERASEBACKGROUND, adds it to the update region and
// shows the result; the window may be gone when this returns.
void ExposeWindow(HWND frame, const Region& exposed);

// The next window waiting for WM_PAINT, as a message for it; false when none.
bool TakeWindowPaint(HWND filter, QMSG* qmsg);

// The frame's border, one pixel wide, as boxes of frame coordinates: the top,
// bottom, left and right edges (the sides between the top and the bottom).
std::array<Box, 4> BorderEdgesToPaint(const StdWindow& window);

// Forgets the client's update region (WM_PAINT's default).
void ValidateClientPaint(HWND client);
