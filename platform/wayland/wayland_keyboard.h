// The seat's keyboard: keys on our surfaces to WM_CHAR through xkbcommon.
#pragma once

#include <wayland-client.h>  // for wl_seat

// Listens to the seat's keyboard; nothing when it is listened to already.
void TakeKeyboard(wl_seat* seat);
// Stops listening, as when the seat has no keyboard any more.
void ReleaseKeyboard();
// Gives the keyboard back from a window that the compositor took it from
// while dispatching, unless the keyboard itself went away. Done after
// dispatching, when both events of such a going have come.
void SettleKeyboardLeave();
// Stops listening and forgets the keymap.
void TearDownSeatKeyboard();
