// When a window asks for the keyboard: a click on its surface asks; the
// pointer leaving it, or the compositor giving the keyboard to another window,
// gives it back. The pointer and the keyboard say what happened; this decides.
#pragma once

#include "pm.h"

// A button was pressed on the client's surface.
void WaylandKeyboardClaimClick(HWND client);
// The pointer left the client's surface.
void WaylandKeyboardClaimPointerLeave(HWND client);
// The keyboard left the client's surface; settled after dispatching.
void WaylandKeyboardClaimKeyboardLeave(HWND client);
// The seat's keyboard went: a leave just before chose no other window.
void WaylandKeyboardClaimKeyboardGone();
// After dispatching, when both events of a keyboard's going have come: gives
// the keyboard back from a window that the compositor took it from.
void WaylandKeyboardClaimSettle();
