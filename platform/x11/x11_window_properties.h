// What a window tells the window manager about itself: name, class, focus model, stacking,
// workspaces, owner, icon and size.
#pragma once

#include <xcb/xcb.h>  // for xcb_window_t

#include "x11/x11_window.h"

// Everything but the size, set once before the window is first mapped.
void SetWindowProperties(xcb_window_t xid, const char* className, const char* title, bool taskList);

// The window's place and its fixed size.
void SetSizeHints(const StdWindow& window);
