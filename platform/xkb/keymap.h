// A keymap and its state let go of together: shared by the window systems that
// take their keymaps from xkb.
#pragma once

#include <xkbcommon/xkbcommon.h>

// Unreferences both (either may be null) and sets them to null.
void FreeKeymap(xkb_keymap** keymap, xkb_state** state);
