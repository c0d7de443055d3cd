// A keymap and its state let go of together.
#include "xkb/keymap.h"

void FreeKeymap(xkb_keymap** keymap, xkb_state** state) {
    xkb_state_unref(*state);
    xkb_keymap_unref(*keymap);
    *state = nullptr;
    *keymap = nullptr;
}
