// Input for KDE's compositor in tests, which has no virtual-keyboard protocol for wtype: sends
// key taps or relative pointer motion through org_kde_kwin_fake_input (kwin accepts it from
// any client when KWIN_WAYLAND_NO_PERMISSION_CHECKS=1).
//   kwin_fake_input keys COUNT     taps the "a" key COUNT times
//   kwin_fake_input motion COUNT   moves the pointer by one pixel COUNT times
// Exit status 0 when the compositor has handled everything.
#include <linux/input-event-codes.h>  // for KEY_A
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>  // for std::strtol
#include <cstring>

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

int main(int argc, char** argv) {
    const bool keys = argc == 3 && std::strcmp(argv[1], "keys") == 0;
    const bool motion = argc == 3 && std::strcmp(argv[1], "motion") == 0;
    const long count = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    if ((!keys && !motion) || count <= 0) {
        std::fputs("usage: kwin_fake_input keys|motion COUNT\n", stderr);
        return 64;
    }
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
    for (long i = 0; i < count; ++i) {
        if (keys) {
            org_kde_kwin_fake_input_keyboard_key(fakeInput, KEY_A, WL_KEYBOARD_KEY_STATE_PRESSED);
            org_kde_kwin_fake_input_keyboard_key(fakeInput, KEY_A, WL_KEYBOARD_KEY_STATE_RELEASED);
        } else {
            org_kde_kwin_fake_input_pointer_motion(fakeInput, wl_fixed_from_int(1), 0);
        }
    }
    const bool handled = wl_display_roundtrip(display) >= 0;
    org_kde_kwin_fake_input_destroy(fakeInput);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return handled ? 0 : 1;
}
