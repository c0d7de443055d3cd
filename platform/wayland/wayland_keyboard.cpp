// Keyboard: the keymap the compositor sends, its modifier state, and WM_CHAR
// messages for the keys pressed and released while one of our surfaces has
// the keyboard, with the same parameters as on X11.
#include "wayland/wayland_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>

#include "core/message_queue.h"
#include "pm.h"
#include "wayland/wayland_window.h"
#include "xkb/key_message.h"
#include "xkb/keymap.h"

// xkb key codes are the kernel's key codes plus this.
static constexpr uint32_t kKeycodeOffset = 8;

struct SeatKeyboard {
    wl_keyboard* keyboard = nullptr;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;  // nullptr until a keymap came, or when it cannot be read
    HWND focus = NULLHANDLE;     // the client whose surface has the keyboard
    HeldKeys held;               // keys pressed on our surface and not yet released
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

static void Enter(void*, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
    seatKeyboard.focus = ClientOfSurface(surface);
    seatKeyboard.held.reset();
}

// The compositor gave the keyboard to another window: one that opened, one a
// binding or a task list chose, one on another workspace. The user's choice
// wins, also with the pointer resting on the meter: the window stops asking
// and asks again only at the next click. Releases of keys still held go
// elsewhere now.
static void Leave(void*, wl_keyboard*, uint32_t, wl_surface*) {
    GiveKeysBack(seatKeyboard.focus);
    seatKeyboard.focus = NULLHANDLE;
    seatKeyboard.held.reset();
}

static void Key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    // Key codes beyond a scan code's byte are none of a keyboard's.
    if (seatKeyboard.focus == NULLHANDLE || key > 0xFF) return;
    MPARAM mp1 = 0;
    MPARAM mp2 = 0;
    ComposeKeyMessage(seatKeyboard.state, key + kKeycodeOffset, static_cast<UCHAR>(key),
                      state == WL_KEYBOARD_KEY_STATE_PRESSED, &seatKeyboard.held, &mp1, &mp2);
    PostToQueue(seatKeyboard.focus, WM_CHAR, mp1, mp2);
}

static void Modifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                      uint32_t locked, uint32_t group) {
    if (seatKeyboard.state == nullptr) return;
    xkb_state_update_mask(seatKeyboard.state, depressed, latched, locked, 0, 0, group);
}

static void RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

static const wl_keyboard_listener kKeyboardListener = {Keymap, Enter,     Leave,
                                                       Key,    Modifiers, RepeatInfo};

void ReleaseKeyboard() {
    if (seatKeyboard.keyboard == nullptr) return;
    if (wl_keyboard_get_version(seatKeyboard.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
        wl_keyboard_release(seatKeyboard.keyboard);
    } else {
        wl_keyboard_destroy(seatKeyboard.keyboard);
    }
    seatKeyboard.keyboard = nullptr;
    seatKeyboard.focus = NULLHANDLE;
}

void TakeKeyboard(wl_seat* seat) {
    if (seatKeyboard.keyboard != nullptr) return;
    seatKeyboard.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(seatKeyboard.keyboard, &kKeyboardListener, nullptr);
}

void TearDownSeatKeyboard() {
    ReleaseKeyboard();
    FreeKeymap(&seatKeyboard.keymap, &seatKeyboard.state);
    xkb_context_unref(seatKeyboard.context);
    seatKeyboard = SeatKeyboard{};
}
