// The seat's pointer. The meter asks for no keyboard until the user clicks it,
// so that no compositor hands it the keys of the user's own window; it gives
// the keyboard back when the pointer leaves it, which every compositor
// follows, also those that keep an asking surface focused whatever is clicked.
#include "wayland/wayland_pointer.h"

#include "wayland/wayland_window.h"

struct SeatPointer {
    wl_pointer* pointer = nullptr;
    HWND over = NULLHANDLE;  // the client whose surface the pointer is on
};

static SeatPointer seatPointer;

static void Enter(void*, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t, wl_fixed_t) {
    seatPointer.over = ClientOfSurface(surface);
}

static void Leave(void*, wl_pointer*, uint32_t, wl_surface*) {
    GiveKeysBack(seatPointer.over);
    seatPointer.over = NULLHANDLE;
}

static void Motion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}

static void Button(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) AskForKeys(seatPointer.over);
}

static void Axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
static void Frame(void*, wl_pointer*) {}
static void AxisSource(void*, wl_pointer*, uint32_t) {}
static void AxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
static void AxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
static void AxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

static const wl_pointer_listener kPointerListener = {
    Enter, Leave, Motion, Button, Axis, Frame, AxisSource, AxisStop, AxisDiscrete, AxisValue120};

void TakePointer(wl_seat* seat) {
    if (seatPointer.pointer != nullptr) return;
    seatPointer.pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(seatPointer.pointer, &kPointerListener, nullptr);
}

void ReleasePointer() {
    if (seatPointer.pointer == nullptr) return;
    if (wl_pointer_get_version(seatPointer.pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) {
        wl_pointer_release(seatPointer.pointer);
    } else {
        wl_pointer_destroy(seatPointer.pointer);
    }
    seatPointer = SeatPointer{};
}

HWND PointerWindow() { return seatPointer.over; }
