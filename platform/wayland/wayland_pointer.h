// The seat's pointer: a button pressed on a window's surface gives the window
// the keyboard until the pointer leaves it.
#pragma once

#include <wayland-client.h>  // for wl_seat

#include "pm.h"

// Listens to the seat's pointer; nothing when it is listened to already.
void TakePointer(wl_seat* seat);
void ReleasePointer();
// The client whose surface the pointer is on, NULLHANDLE when on none of ours.
HWND PointerWindow();
