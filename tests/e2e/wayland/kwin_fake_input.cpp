// Input for KDE's compositor in tests, which has no virtual-keyboard protocol for wtype: sends
// key taps or relative pointer motion through org_kde_kwin_fake_input (kwin accepts it from
// any client when KWIN_WAYLAND_NO_PERMISSION_CHECKS=1).
//   kwin_fake_input keys COUNT     taps the "a" key COUNT times
//   kwin_fake_input motion COUNT   moves the pointer by one pixel COUNT times
//   kwin_fake_input type TEXT      types TEXT: small letters, spaces and newlines (Return)
//   kwin_fake_input key up|down    taps an arrow key
//   kwin_fake_input move X Y       puts the pointer at X,Y of the screen
//   kwin_fake_input click          presses and releases the left button where the pointer is
//   kwin_fake_input hold           keeps its input device (with a pointer) in kwin's seat,
//                                  writing "ready" once kwin has it, until it is ended
// Exit status 0 when the compositor has handled everything.
#include <linux/input-event-codes.h>  // for KEY_A, KEY_UP, BTN_LEFT
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>  // for std::strtol
#include <cstring>
#include <string_view>

#include "fake-input-client-protocol.h"

static org_kde_kwin_fake_input* fakeInput = nullptr;

static void AnnounceGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
                           uint32_t version) {
    // Keys came with version 4.
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
}

static void RemoveGlobal(void*, wl_registry*, uint32_t) {}

static const wl_registry_listener kRegistryListener = {AnnounceGlobal, RemoveGlobal};

static void TapKey(uint32_t code) {
    org_kde_kwin_fake_input_keyboard_key(fakeInput, code, WL_KEYBOARD_KEY_STATE_PRESSED);
    org_kde_kwin_fake_input_keyboard_key(fakeInput, code, WL_KEYBOARD_KEY_STATE_RELEASED);
}

// The key that types a small letter, a space or a newline on a US layout; 0 for any other.
static uint32_t KeyOf(char c) {
    static constexpr uint32_t kLetters[26] = {
        KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
        KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
    if (c == ' ') return KEY_SPACE;
    if (c == '\n') return KEY_ENTER;
    if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
    return 0;
}

// Sends what the arguments ask for; false (with a message) when they ask for nothing it knows.
static bool Send(int argc, char** argv) {
    const std::string_view command = argc >= 2 ? argv[1] : "";
    if ((command == "keys" || command == "motion") && argc == 3) {
        const long count = std::strtol(argv[2], nullptr, 10);
        if (count <= 0) return false;
        for (long i = 0; i < count; ++i) {
            if (command == "keys") {
                TapKey(KEY_A);
            } else {
                org_kde_kwin_fake_input_pointer_motion(fakeInput, wl_fixed_from_int(1), 0);
            }
        }
        return true;
    }
    if (command == "type" && argc == 3) {
        for (const char* c = argv[2]; *c != '\0'; ++c) {
            if (KeyOf(*c) == 0) return false;
        }
        for (const char* c = argv[2]; *c != '\0'; ++c) TapKey(KeyOf(*c));
        return true;
    }
    if (command == "key" && argc == 3) {
        const std::string_view name = argv[2];
        if (name != "up" && name != "down") return false;
        TapKey(name == "up" ? KEY_UP : KEY_DOWN);
        return true;
    }
    if (command == "move" && argc == 4) {
        const long x = std::strtol(argv[2], nullptr, 10);
        const long y = std::strtol(argv[3], nullptr, 10);
        if (x < 0 || y < 0 || x > 100'000 || y > 100'000) return false;
        org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput,
                                                        wl_fixed_from_int(static_cast<int>(x)),
                                                        wl_fixed_from_int(static_cast<int>(y)));
        return true;
    }
    if (command == "hold" && argc == 2) return true;
    if (command == "click" && argc == 2) {
        org_kde_kwin_fake_input_button(fakeInput, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        org_kde_kwin_fake_input_button(fakeInput, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        return true;
    }
    return false;
}

int main(int argc, char** argv) {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fputs("kwin_fake_input: no compositor\n", stderr);
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    wl_display_roundtrip(display);
    if (fakeInput == nullptr) {
        std::fputs("kwin_fake_input: no org_kde_kwin_fake_input version 4\n", stderr);
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput, "busybar tests", "test input");
    if (!Send(argc, argv)) {
        std::fputs(
            "usage: kwin_fake_input keys|motion COUNT | type TEXT | key up|down | move X Y | "
            "click | hold\n",
            stderr);
        return 64;
    }
    bool handled = wl_display_roundtrip(display) >= 0;
    // A seat without input devices has no pointer, and its clients see no clicks; kwin adds a
    // device for each client of this interface, for as long as it is bound.
    if (handled && std::string_view(argv[1]) == "hold") {
        std::puts("ready");
        std::fflush(stdout);
        while (wl_display_dispatch(display) >= 0) {
        }
        handled = false;
    }
    org_kde_kwin_fake_input_destroy(fakeInput);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return handled ? 0 : 1;
}
