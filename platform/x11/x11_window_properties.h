// What a window tells the window manager about itself: name, class, focus model, stacking,
// workspaces, owner, icon and size.
#pragma once

#include <xcb/xcb.h>  // for xcb_window_t

#include "x11/x11_window.h"

// Everything but the size, set once before the window is first mapped.
void SetWindowProperties(xcb_window_t xid, const char* className, const char* title, bool taskList);

// Asks the window manager to take back the "demands attention" state when it has given it to
// the window: a window manager that cannot focus a new window may mark it so (kwin does), and
// a meter that starts with the desktop has nothing to ask the user.
void WithdrawAttention(xcb_window_t xid);

// The window's place and its fixed size.
void SetSizeHints(const StdWindow& window);
