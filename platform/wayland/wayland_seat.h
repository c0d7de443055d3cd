// The seat: its keyboard and pointer, taken while it has them.
#pragma once

#include <wayland-client.h>  // for wl_seat

void WaylandSeatListen(wl_seat* seat);
void WaylandSeatTearDown();
