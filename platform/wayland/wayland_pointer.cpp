// The seat's pointer: which of our surfaces it is on, its clicks and leaving
// told to the keyboard claim, and the cursor theme's arrow over our surfaces.
#include "wayland/wayland_pointer.h"

#include <wayland-cursor.h>

#include <charconv>
#include <cstdlib>  // for getenv
#include <cstring>

#include "wayland/layer_surface.h"
#include "wayland/wayland_display.h"
#include "wayland/wayland_keyboard_claim.h"

// The cursor's size where XCURSOR_SIZE does not say, and the sizes it may say.
static constexpr int kCursorSize = 24;
static constexpr int kSmallestCursor = 8;
static constexpr int kLargestCursor = 256;

struct SeatPointer {
    wl_pointer* pointer = nullptr;
    HWND over = NULLHANDLE;  // the client whose surface the pointer is on
    bool themeTried = false;
    wl_cursor_theme* theme = nullptr;  // the user's cursor theme, loaded at the first enter
    wl_surface* cursor = nullptr;
};

static SeatPointer seatPointer;

static int CursorSize() {
    const char* text = std::getenv("XCURSOR_SIZE");
    int size = 0;
    if (text == nullptr ||
        std::from_chars(text, text + std::strlen(text), size).ec != std::errc{} ||
        size < kSmallestCursor || size > kLargestCursor) {
        return kCursorSize;
    }
    return size;
}

// The arrow of the user's cursor theme over our surfaces: a compositor leaves
// the image that the last window set, such as a terminal's text beam, until
// the window under the pointer sets its own.
static void ShowArrow(uint32_t serial) {
    if (!seatPointer.themeTried) {
        seatPointer.themeTried = true;
        seatPointer.theme =
            wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), CursorSize(), wayland.shm);
    }
    if (seatPointer.theme == nullptr) return;
    wl_cursor* arrow = wl_cursor_theme_get_cursor(seatPointer.theme, "left_ptr");
    if (arrow == nullptr) arrow = wl_cursor_theme_get_cursor(seatPointer.theme, "default");
    if (arrow == nullptr || arrow->image_count == 0) return;
    const wl_cursor_image* image = arrow->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(arrow->images[0]);
    if (buffer == nullptr) return;
    if (seatPointer.cursor == nullptr) {
        seatPointer.cursor = wl_compositor_create_surface(wayland.compositor);
    }
    wl_pointer_set_cursor(seatPointer.pointer, serial, seatPointer.cursor,
                          static_cast<int32_t>(image->hotspot_x),
                          static_cast<int32_t>(image->hotspot_y));
    wl_surface_attach(seatPointer.cursor, buffer, 0, 0);
    wl_surface_damage(seatPointer.cursor, 0, 0, static_cast<int32_t>(image->width),
                      static_cast<int32_t>(image->height));
    wl_surface_commit(seatPointer.cursor);
}

static void Enter(void*, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t,
                  wl_fixed_t) {
    seatPointer.over = LayerSurfaceClient(surface);
    if (seatPointer.over != NULLHANDLE) ShowArrow(serial);
}

static void Leave(void*, wl_pointer*, uint32_t, wl_surface*) {
    WaylandKeyboardClaimPointerLeave(seatPointer.over);
    seatPointer.over = NULLHANDLE;
}

static void Motion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}

static void Button(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) WaylandKeyboardClaimClick(seatPointer.over);
}

static void Axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
static void Frame(void*, wl_pointer*) {}
static void AxisSource(void*, wl_pointer*, uint32_t) {}
static void AxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
static void AxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
static void AxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

// Filled by name from an empty listener: each libwayland may add events (1.23 adds
// axis_relative_direction) that a seat bound at version 5 never sends, whose slots stay empty.
static wl_pointer_listener PointerListener() {
    wl_pointer_listener listener{};
    listener.enter = Enter;
    listener.leave = Leave;
    listener.motion = Motion;
    listener.button = Button;
    listener.axis = Axis;
    listener.frame = Frame;
    listener.axis_source = AxisSource;
    listener.axis_stop = AxisStop;
    listener.axis_discrete = AxisDiscrete;
    listener.axis_value120 = AxisValue120;
    return listener;
}

static const wl_pointer_listener kPointerListener = PointerListener();

void WaylandPointerTake(wl_seat* seat) {
    if (seatPointer.pointer != nullptr) return;
    seatPointer.pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(seatPointer.pointer, &kPointerListener, nullptr);
}

void WaylandPointerRelease() {
    if (seatPointer.cursor != nullptr) wl_surface_destroy(seatPointer.cursor);
    if (seatPointer.theme != nullptr) wl_cursor_theme_destroy(seatPointer.theme);
    if (seatPointer.pointer != nullptr) {
        if (wl_pointer_get_version(seatPointer.pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) {
            wl_pointer_release(seatPointer.pointer);
        } else {
            wl_pointer_destroy(seatPointer.pointer);
        }
    }
    seatPointer = SeatPointer{};
}
