// Input for KDE's compositor in tests, which has no virtual-keyboard protocol for wtype: sends
// key taps, pointer motion or clicks through org_kde_kwin_fake_input (kwin accepts it from any
// client when KWIN_WAYLAND_NO_PERMISSION_CHECKS=1).
//   kwin_fake_input keys COUNT     taps the "a" key COUNT times
//   kwin_fake_input motion COUNT   moves the pointer by one pixel COUNT times
//   kwin_fake_input key CODE       taps the key of that kernel key code once
//   kwin_fake_input click X Y      moves the pointer to X,Y and clicks the left button there
//   kwin_fake_input hold           writes "ready" and stays, a device of the seat, until ended
// Exit status 0 when the compositor has handled everything.
#include <linux/input-event-codes.h>  // for KEY_A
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

// What one run sends, from the command line; false when the command line is wrong.
static bool Send(int argc, char** argv) {
    if (argc < 3) return false;
    const std::string_view verb = argv[1];
    const long first = std::strtol(argv[2], nullptr, 10);
    if (verb == "click" && argc == 4) {
        const long y = std::strtol(argv[3], nullptr, 10);
        org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput, wl_fixed_from_int(first),
                                                        wl_fixed_from_int(y));
        org_kde_kwin_fake_input_button(fakeInput, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        org_kde_kwin_fake_input_button(fakeInput, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        return true;
    }
    if (argc != 3 || first <= 0) return false;
    const bool key = verb == "key";
    const uint32_t code = key ? static_cast<uint32_t>(first) : KEY_A;
    const long count = key ? 1 : first;
    if (!key && verb != "keys" && verb != "motion") return false;
    for (long i = 0; i < count; ++i) {
        if (verb == "motion") {
            org_kde_kwin_fake_input_pointer_motion(fakeInput, wl_fixed_from_int(1), 0);
        } else {
            org_kde_kwin_fake_input_keyboard_key(fakeInput, code, WL_KEYBOARD_KEY_STATE_PRESSED);
            org_kde_kwin_fake_input_keyboard_key(fakeInput, code, WL_KEYBOARD_KEY_STATE_RELEASED);
        }
    }
    return true;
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
    if (argc == 2 && std::string_view(argv[1]) == "hold") {
        // The device comes with the first input; a motion by nothing makes it.
        org_kde_kwin_fake_input_pointer_motion(fakeInput, 0, 0);
        if (wl_display_roundtrip(display) < 0) return 1;
        std::puts("ready");
        std::fflush(stdout);
        while (wl_display_dispatch(display) >= 0) {
        }
        return 0;
    }
    if (!Send(argc, argv)) {
        std::fputs("usage: kwin_fake_input keys|motion COUNT | key CODE | click X Y\n", stderr);
        return 64;
    }
    const bool handled = wl_display_roundtrip(display) >= 0;
    org_kde_kwin_fake_input_destroy(fakeInput);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return handled ? 0 : 1;
}
