/*
 * Builds the two WM_CHAR parameters for one key event: the held-key set settles the press, repeat
 * and release flags, then the keymap state adds character, arrow key and modifiers. The set must
 * outlive the call, since each press is judged by earlier ones.
 */
#include "xkb/key_message.h"

#include <cstdint>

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

// xkbcommon returns -1 for a modifier name the keymap lacks, so only a result above 0 counts.
static bool ModifierActive(xkb_state* state, const char* name) {
    return xkb_state_mod_name_is_active(state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
}

void ComposeKeyMessage(xkb_state* state, xkb_keycode_t keycode, UCHAR scan, bool press,
                       HeldKeys* held, MPARAM* mp1, MPARAM* mp2) {
    USHORT flags = KC_SCANCODE;
    // Bitset access by test, set or reset throws past the end, so codes from 256 up skip it.
    const bool followed = keycode < held->size();
    if (press) {
        // Tested before being set, or a first press would read as a repeat.
        if (followed && held->test(keycode)) flags |= KC_PREVDOWN;
        if (followed) held->set(keycode);
    } else {
        flags |= KC_KEYUP;
        if (followed) held->reset(keycode);
    }
    USHORT character = 0;
    USHORT virtualKey = 0;
    if (state != nullptr) {
        const uint32_t codePoint = xkb_state_key_get_utf32(state, keycode);
        // The field holds 16 bits: U+1F600 would be cut to 0xF600, so it is sent without KC_CHAR.
        if (codePoint != 0 && codePoint <= 0xFFFF) {
            character = static_cast<USHORT>(codePoint);
            flags |= KC_CHAR;
        }
        virtualKey = VirtualKeyOf(xkb_state_key_get_one_sym(state, keycode));
        if (virtualKey != 0) flags |= KC_VIRTUALKEY;
        if (ModifierActive(state, XKB_MOD_NAME_SHIFT)) flags |= KC_SHIFT;
        if (ModifierActive(state, XKB_MOD_NAME_CTRL)) flags |= KC_CTRL;
        if (ModifierActive(state, XKB_MOD_NAME_ALT)) flags |= KC_ALT;
    }
    *mp1 = MPFROMSH2CH(flags, 1, scan);
    *mp2 = MPFROM2SHORT(character, virtualKey);
}
