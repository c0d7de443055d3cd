// Standard windows on Wayland, as the seat and the loop see them.
#pragma once

#include <wayland-client.h>  // for wl_surface

#include "pm.h"

// The client whose frame is on surface; NULLHANDLE for another surface.
HWND ClientOfSurface(const wl_surface* surface);

// Handles the configure events and scale changes that dispatching gathered:
// acknowledges them and redraws a window whose size or scale they changed.
// Done after dispatching, so window procedures never run inside a listener.
void HandleLayerConfigures();

// Moves surfaces off outputs that went away or closed them, once per dispatch.
void FollowOutputs();

// A click on the client's surface asks for the keyboard; the pointer leaving
// it, or the compositor giving the keyboard to another window, gives it back.
void AskForKeys(HWND client);
void GiveKeysBack(HWND client);
