// A pointer device for a headless compositor in tests: a seat without input devices has no
// pointer, so its clients get no pointer events at all. This client adds a virtual pointer to
// the seat, writes "ready" once the compositor has it, and keeps it until it is ended or the
// compositor goes away. The tests move and click the seat's cursor with the compositor's own
// commands.
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

#include "virtual-pointer-client-protocol.h"

struct Globals {
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    wl_seat* seat = nullptr;
};

static Globals globals;

static void AnnounceGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
                           uint32_t) {
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        globals.manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals.seat == nullptr) {
        globals.seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    }
}

static void RemoveGlobal(void*, wl_registry*, uint32_t) {}

static const wl_registry_listener kRegistryListener = {AnnounceGlobal, RemoveGlobal};

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fputs("virtual_pointer: no compositor\n", stderr);
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    wl_display_roundtrip(display);
    if (globals.manager == nullptr) {
        std::fputs("virtual_pointer: no zwlr_virtual_pointer_manager_v1\n", stderr);
        return 1;
    }
    zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
    if (wl_display_roundtrip(display) < 0) return 1;
    std::puts("ready");
    std::fflush(stdout);
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
