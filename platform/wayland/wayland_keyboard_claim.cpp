// The meter asks for no keyboard until the user clicks it, so that no
// compositor hands it the keys of the user's own window; it gives the keyboard
// back when the pointer leaves it, which every compositor follows, also those
// that keep an asking surface focused whatever is clicked.
#include "wayland/wayland_keyboard_claim.h"

#include "core/std_window.h"
#include "layer-shell-client-protocol.h"
#include "pm.h"
#include "wayland/layer_surface.h"

struct KeyboardClaim {
    HWND leftBy = NULLHANDLE;  // the client the keyboard left during this dispatch
};

static KeyboardClaim claim;

// Sets what the client's surface asks of the keyboard and commits it.
static void AskKeyboard(HWND client, bool wanted) {
    const StdWindow* window = FindStdWindow(client);
    LayerSurface* surface = window != nullptr ? LayerSurfaceOf(*window) : nullptr;
    if (surface == nullptr || surface->layer == nullptr || surface->keysAsked == wanted) return;
    surface->keysAsked = wanted;
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        surface->layer, wanted ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                               : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    wl_surface_commit(surface->surface);
}

void WaylandKeyboardClaimClick(HWND client) { AskKeyboard(client, true); }

void WaylandKeyboardClaimPointerLeave(HWND client) { AskKeyboard(client, false); }

void WaylandKeyboardClaimKeyboardLeave(HWND client) { claim.leftBy = client; }

void WaylandKeyboardClaimKeyboardGone() { claim.leftBy = NULLHANDLE; }

// The compositor gave the keyboard to another window: one that opened, one a
// binding or a task list chose, one on another workspace. The user's choice
// wins, also with the pointer resting on the meter: the window stops asking
// and asks again only at the next click. A leave that came with the seat's
// last keyboard going (sway sends one) is no such choice: the claim stays, and
// the next keyboard enters the window again.
void WaylandKeyboardClaimSettle() {
    if (claim.leftBy == NULLHANDLE) return;
    AskKeyboard(claim.leftBy, false);
    claim.leftBy = NULLHANDLE;
}
