// The seat's keyboard: keys on our surfaces to WM_CHAR through xkbcommon.
#pragma once

#include <wayland-client.h>  // for wl_seat

// Follows the seat's capabilities and takes its keyboard while it has one.
void ListenToSeat(wl_seat* seat);

void TearDownSeatKeyboard();
