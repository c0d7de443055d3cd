// The seat's pointer: its clicks on our surfaces and its leaving them, which
// wayland_keyboard_claim.cpp turns into asking for the keyboard and giving it back.
#pragma once

#include <wayland-client.h>  // for wl_seat

// Listens to the seat's pointer; nothing when it is listened to already.
void WaylandPointerTake(wl_seat* seat);
void WaylandPointerRelease();
