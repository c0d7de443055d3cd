// The seat's pointer: a button pressed on a window's surface gives the window
// the keyboard until the pointer leaves it or the compositor moves the focus.
#pragma once

#include <wayland-client.h>  // for wl_seat

// Listens to the seat's pointer; nothing when it is listened to already.
void TakePointer(wl_seat* seat);
void ReleasePointer();
