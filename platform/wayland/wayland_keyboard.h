// The seat's keyboard: keys on our surfaces to WM_CHAR through xkbcommon.
#pragma once

#include <wayland-client.h>  // for wl_seat

// Listens to the seat's keyboard; nothing when it is listened to already.
void WaylandKeyboardTake(wl_seat* seat);
// Stops listening, as when the seat has no keyboard any more.
void WaylandKeyboardRelease();
// Stops listening and forgets the keymap.
void WaylandKeyboardTearDown();
