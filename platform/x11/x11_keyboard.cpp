// Keyboard: the user's keymap through xkbcommon, loaded at the first key event
// of our windows; modifier state from each key event; detectable auto-repeat;
// and WM_CHAR parameters of key events.
#include <xcb/xcb.h>
// xkb.h names a struct member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>  // for xcb_xkb_select_events_aux, xcb_xkb_per_client_flags
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>  // for xkb_x11_keymap_new_from_device
#include <xkbcommon/xkbcommon.h>

#include <cstdint>

#include "pm.h"
#include "x11/x11_keyboard.h"
#include "xkb/key_message.h"
#include "xkb/keymap.h"

// X key codes are the hardware scan codes plus this.
static constexpr uint8_t kKeycodeOffset = 8;

// Only keymap changes are followed. Modifier changes (StateNotify) are not: they
// come for every modifier key pressed anywhere on the display, while the state
// a key event carries is all its translation needs.
static constexpr uint16_t kXkbEvents =
    XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
static constexpr uint16_t kMapParts =
    XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
    XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
    XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
// A core event's state: the eight real modifiers, and the group in bits 13 and 14.
static constexpr uint16_t kRealModifiers = 0xFF;
static constexpr int kGroupShift = 13;
static constexpr uint16_t kGroupBits = 0x3;

struct Keyboard {
    xcb_connection_t* conn = nullptr;
    bool xkb = false;        // the server speaks XKB with this connection
    bool keymapDue = false;  // the keymap is to be (re)loaded at the next key event
    uint8_t eventBase = 0;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;  // nullptr until loaded, or when it cannot be
    HeldKeys held;               // keys pressed in our windows and not yet released
};

static Keyboard keyboard;

// Loads the core keyboard's keymap from the server: several round trips and a
// compile, done only once a key event of ours needs it.
static void LoadKeymap() {
    FreeKeymap(&keyboard.keymap, &keyboard.state);
    keyboard.keymapDue = false;
    if (keyboard.context == nullptr) keyboard.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const int32_t device = xkb_x11_get_core_keyboard_device_id(keyboard.conn);
    if (keyboard.context == nullptr || device < 0) return;
    keyboard.keymap = xkb_x11_keymap_new_from_device(keyboard.context, keyboard.conn, device,
                                                     XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keyboard.keymap == nullptr) return;
    keyboard.state = xkb_state_new(keyboard.keymap);
}

void SetUpKeyboard(xcb_connection_t* conn) {
    keyboard = Keyboard{};
    keyboard.conn = conn;
    uint8_t eventBase = 0;
    if (!xkb_x11_setup_xkb_extension(
            conn, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &eventBase, nullptr)) {
        return;
    }
    keyboard.xkb = true;
    keyboard.keymapDue = true;
    keyboard.eventBase = eventBase;

    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    xcb_xkb_select_events_aux(conn, XCB_XKB_ID_USE_CORE_KBD, kXkbEvents, 0, 0, kMapParts, kMapParts,
                              &details);
    // A held key then repeats as presses alone, with one release at the end.
    const xcb_xkb_per_client_flags_cookie_t cookie = xcb_xkb_per_client_flags(
        conn, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
        XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
    xcb_discard_reply(conn, cookie.sequence);
}

void TearDownKeyboard() {
    FreeKeymap(&keyboard.keymap, &keyboard.state);
    xkb_context_unref(keyboard.context);
    keyboard = Keyboard{};
}

bool HandleKeyboardEvent(const xcb_generic_event_t* event) {
    if (!keyboard.xkb || (event->response_type & 0x7F) != keyboard.eventBase) return false;
    // Every XKB event has its kind in the second byte, laid out as in StateNotify.
    const auto* notify = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
    if (notify->xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || notify->xkbType == XCB_XKB_MAP_NOTIFY) {
        // The keymap changed: the next key event loads the new one.
        FreeKeymap(&keyboard.keymap, &keyboard.state);
        keyboard.keymapDue = true;
    }
    return true;
}

void X11KeyMessage(const xcb_key_press_event_t* event, bool press, MPARAM* mp1, MPARAM* mp2) {
    const xcb_keycode_t keycode = event->detail;
    if (keyboard.keymapDue) LoadKeymap();
    if (keyboard.state != nullptr) {
        // The modifiers and group in force when the key went down or up.
        const uint16_t state = event->state;
        xkb_state_update_mask(keyboard.state, state & kRealModifiers, 0, 0, 0, 0,
                              (state >> kGroupShift) & kGroupBits);
    }
    const auto scan =
        static_cast<UCHAR>(keycode >= kKeycodeOffset ? keycode - kKeycodeOffset : keycode);
    ComposeKeyMessage(keyboard.state, keycode, scan, press, &keyboard.held, mp1, mp2);
}

void ForgetX11HeldKeys() { keyboard.held.reset(); }
