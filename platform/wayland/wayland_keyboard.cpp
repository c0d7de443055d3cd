// Keyboard: the keymap the compositor sends, its modifier state, and WM_CHAR
// messages for the keys pressed and released while one of our surfaces has
// the keyboard, with the same parameters as on X11. A held key repeats as the
// compositor says, since on Wayland repeating is the client's.
#include "wayland/wayland_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdint>

#include "core/win_queue.h"
#include "core/win_timer.h"
#include "pm.h"
#include "wayland/layer_surface.h"
#include "wayland/wayland_keyboard_claim.h"
#include "xkb/key_message.h"
#include "xkb/keymap.h"

// xkb key codes are the kernel's key codes plus this.
static constexpr uint32_t kKeycodeOffset = 8;

static constexpr int64_t kNsPerMs = 1'000'000;
static constexpr int64_t kNsPerSecond = 1'000'000'000;

struct SeatKeyboard {
    wl_keyboard* keyboard = nullptr;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;  // nullptr until a keymap came, or when it cannot be read
    HWND focus = NULLHANDLE;     // the client whose surface has the keyboard
    HeldKeys held;               // keys pressed on our surface and not yet released
    int32_t repeatRate = 0;      // repeats a second, 0 for none, as the compositor says
    int32_t repeatDelay = 0;     // milliseconds from a press to its first repeat
    uint32_t repeating = 0;      // the kernel code of the key that repeats, 0 for none
};

static SeatKeyboard seatKeyboard;

static void Keymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    FreeKeymap(&seatKeyboard.keymap, &seatKeyboard.state);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            if (seatKeyboard.context == nullptr) {
                seatKeyboard.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
            }
            if (seatKeyboard.context != nullptr) {
                // The text ends with a NUL within size.
                seatKeyboard.keymap = xkb_keymap_new_from_string(
                    seatKeyboard.context, static_cast<const char*>(text), XKB_KEYMAP_FORMAT_TEXT_V1,
                    XKB_KEYMAP_COMPILE_NO_FLAGS);
            }
            munmap(text, size);
        }
        if (seatKeyboard.keymap != nullptr) seatKeyboard.state = xkb_state_new(seatKeyboard.keymap);
    }
    close(fd);
}

// A key going down or up as WM_CHAR to the window with the keyboard.
static void PostKey(uint32_t key, bool pressed) {
    MPARAM mp1 = 0;
    MPARAM mp2 = 0;
    ComposeKeyMessage(seatKeyboard.state, key + kKeycodeOffset, static_cast<UCHAR>(key), pressed,
                      &seatKeyboard.held, &mp1, &mp2);
    PostToQueue(seatKeyboard.focus, WM_CHAR, mp1, mp2);
}

static void RepeatKey();

static void StopRepeat() {
    if (seatKeyboard.repeating == 0) return;
    seatKeyboard.repeating = 0;
    StopActionTimer(RepeatKey);
}

// The press of the key held, once more: a WM_CHAR with KC_PREVDOWN, as the X
// server's repeats give.
static void RepeatKey() {
    if (seatKeyboard.focus == NULLHANDLE || seatKeyboard.repeating == 0) {
        StopRepeat();
        return;
    }
    PostKey(seatKeyboard.repeating, true);
}

// A key that the keymap says repeats starts repeating after the delay; the
// timer runs only while it is held.
static void StartRepeat(uint32_t key) {
    if (seatKeyboard.repeatRate <= 0 || seatKeyboard.keymap == nullptr ||
        xkb_keymap_key_repeats(seatKeyboard.keymap, key + kKeycodeOffset) == 0) {
        return;
    }
    seatKeyboard.repeating = key;
    StartActionTimer(RepeatKey, int64_t{seatKeyboard.repeatDelay} * kNsPerMs,
                     kNsPerSecond / seatKeyboard.repeatRate);
}

static void Enter(void*, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
    StopRepeat();
    seatKeyboard.focus = LayerSurfaceClient(surface);
    seatKeyboard.held.reset();
}

// Releases of keys still held go elsewhere now. Whether the window gives up
// its claim is settled after dispatching: see WaylandKeyboardClaimSettle.
static void Leave(void*, wl_keyboard*, uint32_t, wl_surface*) {
    StopRepeat();
    WaylandKeyboardClaimKeyboardLeave(seatKeyboard.focus);
    seatKeyboard.focus = NULLHANDLE;
    seatKeyboard.held.reset();
}

static void Key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    // Key codes beyond a scan code's byte are none of a keyboard's.
    if (seatKeyboard.focus == NULLHANDLE || key > 0xFF) return;
    const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    PostKey(key, pressed);
    if (pressed) {
        StartRepeat(key);
    } else if (key == seatKeyboard.repeating) {
        StopRepeat();
    }
}

static void Modifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                      uint32_t locked, uint32_t group) {
    if (seatKeyboard.state == nullptr) return;
    xkb_state_update_mask(seatKeyboard.state, depressed, latched, locked, 0, 0, group);
}

static void RepeatInfo(void*, wl_keyboard*, int32_t rate, int32_t delay) {
    StopRepeat();
    seatKeyboard.repeatRate = std::max(rate, 0);
    seatKeyboard.repeatDelay = std::max(delay, 0);
}

static const wl_keyboard_listener kKeyboardListener = {Keymap, Enter,     Leave,
                                                       Key,    Modifiers, RepeatInfo};

void WaylandKeyboardRelease() {
    StopRepeat();
    WaylandKeyboardClaimKeyboardGone();
    if (seatKeyboard.keyboard == nullptr) return;
    if (wl_keyboard_get_version(seatKeyboard.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
        wl_keyboard_release(seatKeyboard.keyboard);
    } else {
        wl_keyboard_destroy(seatKeyboard.keyboard);
    }
    seatKeyboard.keyboard = nullptr;
    seatKeyboard.focus = NULLHANDLE;
}

void WaylandKeyboardTake(wl_seat* seat) {
    if (seatKeyboard.keyboard != nullptr) return;
    seatKeyboard.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(seatKeyboard.keyboard, &kKeyboardListener, nullptr);
}

void WaylandKeyboardTearDown() {
    WaylandKeyboardRelease();
    FreeKeymap(&seatKeyboard.keymap, &seatKeyboard.state);
    xkb_context_unref(seatKeyboard.context);
    seatKeyboard = SeatKeyboard{};
}
