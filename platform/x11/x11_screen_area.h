// The screen that placement measures on X11: the work area of the primary monitor, followed
// as monitors and panels change.
#pragma once

#include <xcb/xcb.h>  // for xcb_generic_event_t

#include "x11/work_area.h"

// Readies RandR on the open connection and measures the area into x11.area.
void MeasureScreenAreaFirst();

// Asks for the events that may change the area: RandR's screen and monitor changes, and the
// root window's size and properties (the work area the window manager publishes).
void WatchScreenArea();

// Takes the event when it is one of those; when the area has changed, measures it again and
// posts WM_SYSVALUECHANGED to every client. False for any other event.
bool HandleScreenAreaEvent(const xcb_generic_event_t* event);
