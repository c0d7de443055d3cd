// What a window tells the window manager about itself: name, class, focus model, stacking,
// workspaces, owner, icon and size.
#pragma once

#include <xcb/xcb.h>  // for xcb_window_t

#include <cstdint>

// True when the window manager is weston's. It activates every window it manages as the window
// maps, whatever its WM_HINTS say, puts back any focus a client sets itself, and places windows
// where it likes: only a window it does not manage (override-redirect) stays out of the
// keyboard's way, and it shows such a window where the window is, above ordinary windows.
bool WindowManagerIsWeston();

// Everything but the size, set once before the window is first mapped.
void SetWindowProperties(xcb_window_t xid, const char* className, const char* title, bool taskList);

// Asks the window manager to take back the "demands attention" state when it has given it to
// the window: a window manager that cannot focus a new window may mark it so (kwin does), and
// a meter that starts with the desktop has nothing to ask the user.
void WithdrawX11Attention(xcb_window_t xid);

// The window's place (its outer top-left corner in root coordinates) and its fixed size.
void SetX11SizeHints(xcb_window_t xid, int32_t left, int32_t top, int32_t width, int32_t height);
