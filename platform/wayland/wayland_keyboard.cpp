// Keyboard: the keymap the compositor sends, its modifier state, and WM_CHAR
// messages for the keys pressed and released while one of our surfaces has
// the keyboard, with the same parameters as on X11.
#include "wayland/wayland_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <bitset>
#include <cstdint>

#include "core/message_queue.h"
#include "pm.h"
#include "wayland/wayland_window.h"

// xkb key codes are the kernel's key codes plus this.
static constexpr uint32_t kKeycodeOffset = 8;

struct SeatKeyboard {
    wl_keyboard* keyboard = nullptr;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;  // nullptr until a keymap came, or when it cannot be read
    HWND focus = NULLHANDLE;     // the client whose surface has the keyboard
    std::bitset<256> held;       // keys pressed on our surface and not yet released
};

static SeatKeyboard seatKeyboard;

static void FreeKeymap() {
    xkb_state_unref(seatKeyboard.state);
    xkb_keymap_unref(seatKeyboard.keymap);
    seatKeyboard.state = nullptr;
    seatKeyboard.keymap = nullptr;
}

static USHORT VirtualKeyOf(xkb_keysym_t sym) {
    switch (sym) {
        case XKB_KEY_Left:
        case XKB_KEY_KP_Left:
            return VK_LEFT;
        case XKB_KEY_Up:
        case XKB_KEY_KP_Up:
            return VK_UP;
        case XKB_KEY_Right:
        case XKB_KEY_KP_Right:
            return VK_RIGHT;
        case XKB_KEY_Down:
        case XKB_KEY_KP_Down:
            return VK_DOWN;
        default:
            return 0;
    }
}

static bool ModifierActive(const char* name) {
    return xkb_state_mod_name_is_active(seatKeyboard.state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
}

static void Keymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    FreeKeymap();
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

// The releases of keys still held go elsewhere now.
static void Leave(void*, wl_keyboard*, uint32_t, wl_surface*) {
    seatKeyboard.focus = NULLHANDLE;
    seatKeyboard.held.reset();
}

static void Key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    if (seatKeyboard.focus == NULLHANDLE || key >= seatKeyboard.held.size()) {
        return;
    }
    const bool press = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    USHORT flags = KC_SCANCODE;
    if (press) {
        if (seatKeyboard.held.test(key)) flags |= KC_PREVDOWN;
        seatKeyboard.held.set(key);
    } else {
        flags |= KC_KEYUP;
        seatKeyboard.held.reset(key);
    }
    USHORT character = 0;
    USHORT virtualKey = 0;
    if (seatKeyboard.state != nullptr) {
        const xkb_keycode_t keycode = key + kKeycodeOffset;
        const uint32_t codePoint = xkb_state_key_get_utf32(seatKeyboard.state, keycode);
        if (codePoint != 0 && codePoint <= 0xFFFF) {
            character = static_cast<USHORT>(codePoint);
            flags |= KC_CHAR;
        }
        virtualKey = VirtualKeyOf(xkb_state_key_get_one_sym(seatKeyboard.state, keycode));
        if (virtualKey != 0) flags |= KC_VIRTUALKEY;
        if (ModifierActive(XKB_MOD_NAME_SHIFT)) flags |= KC_SHIFT;
        if (ModifierActive(XKB_MOD_NAME_CTRL)) flags |= KC_CTRL;
        if (ModifierActive(XKB_MOD_NAME_ALT)) flags |= KC_ALT;
    }
    PostToQueue(seatKeyboard.focus, WM_CHAR, MPFROMSH2CH(flags, 1, static_cast<UCHAR>(key)),
                MPFROM2SHORT(character, virtualKey));
}

static void Modifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                      uint32_t locked, uint32_t group) {
    if (seatKeyboard.state == nullptr) return;
    xkb_state_update_mask(seatKeyboard.state, depressed, latched, locked, 0, 0, group);
}

static void RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

static const wl_keyboard_listener kKeyboardListener = {Keymap, Enter,     Leave,
                                                       Key,    Modifiers, RepeatInfo};

static void ReleaseKeyboard() {
    if (seatKeyboard.keyboard == nullptr) return;
    if (wl_keyboard_get_version(seatKeyboard.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
        wl_keyboard_release(seatKeyboard.keyboard);
    } else {
        wl_keyboard_destroy(seatKeyboard.keyboard);
    }
    seatKeyboard.keyboard = nullptr;
    seatKeyboard.focus = NULLHANDLE;
}

static void Capabilities(void*, wl_seat* seat, uint32_t capabilities) {
    const bool hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (hasKeyboard && seatKeyboard.keyboard == nullptr) {
        seatKeyboard.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(seatKeyboard.keyboard, &kKeyboardListener, nullptr);
    } else if (!hasKeyboard) {
        ReleaseKeyboard();
    }
}

static void SeatName(void*, wl_seat*, const char*) {}

static const wl_seat_listener kSeatListener = {Capabilities, SeatName};

void ListenToSeat(wl_seat* seat) { wl_seat_add_listener(seat, &kSeatListener, nullptr); }

void TearDownSeatKeyboard() {
    ReleaseKeyboard();
    FreeKeymap();
    xkb_context_unref(seatKeyboard.context);
    seatKeyboard = SeatKeyboard{};
}
