// A key going down or up as the parameters of WM_CHAR, from an xkbcommon
// keymap state: shared by the window systems that take their keymaps from xkb.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <bitset>

#include "pm.h"

// The keys down, by xkb key code, so that a press of a key already down (a
// repeat) says KC_PREVDOWN. Codes beyond it are not followed.
using HeldKeys = std::bitset<256>;

// mp1: the flags, a repeat count of 1 and the scan code; mp2: the character
// and the virtual key. state holds the modifiers and group in force for the
// key; without one (no keymap yet) only the scan code and up/down are said.
void ComposeKeyMessage(xkb_state* state, xkb_keycode_t keycode, UCHAR scan, bool press,
                       HeldKeys* held, MPARAM* mp1, MPARAM* mp2);
