// Follows the seat's capabilities: its keyboard and pointer come and go with them.
#include "wayland/wayland_seat.h"

#include "wayland/wayland_keyboard.h"
#include "wayland/wayland_pointer.h"

// Each event carries the whole set, not a change: a value of 1 (pointer alone) takes the pointer
// and releases the keyboard, even if no keyboard was held.
static void Capabilities(void*, wl_seat* seat, uint32_t capabilities) {
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0) {
        WaylandKeyboardTake(seat);
    } else {
        WaylandKeyboardRelease();
    }
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) != 0) {
        WaylandPointerTake(seat);
    } else {
        WaylandPointerRelease();
    }
}

// Ignored, but the entry must exist: libwayland aborts on an event whose listener slot is null.
static void SeatName(void*, wl_seat*, const char*) {}

// Static because libwayland keeps the pointer, not a copy.
static const wl_seat_listener kSeatListener = {Capabilities, SeatName};

void WaylandSeatListen(wl_seat* seat) { wl_seat_add_listener(seat, &kSeatListener, nullptr); }

void WaylandSeatTearDown() {
    WaylandKeyboardTearDown();
    WaylandPointerRelease();
}
