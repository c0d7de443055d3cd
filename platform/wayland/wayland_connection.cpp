// The connection to the Wayland compositor: the globals it offers, bound as
// they come, reading events without blocking, disconnecting.
#include "wayland/wayland_connection.h"

#include <poll.h>

#include <algorithm>
#include <cstdarg>  // for va_list
#include <cstdlib>  // for getenv
#include <cstring>

#include "wayland/wayland_display.h"
#include "wayland/wayland_outputs.h"
#include "wayland/wayland_seat.h"

// The highest versions this code speaks of each global.
static constexpr uint32_t kCompositorVersion = 4;  // damage in buffer coordinates
static constexpr uint32_t kSeatVersion = 5;
static constexpr uint32_t kLayerShellVersion = 4;
static constexpr uint32_t kOutputManagerVersion = 2;

// Binding above the version the compositor offers is a protocol error that ends the connection, so
// the lower of the two is taken: offered 6 and wanted 4 binds 4, offered 3 and wanted 4 binds 3.
// Proxy has to match the interface passed, as the cast from void* checks nothing.
template <typename Proxy>
static Proxy* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface,
                   uint32_t offered, uint32_t wanted) {
    return static_cast<Proxy*>(
        wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

// Runs inside a roundtrip or dispatch, once for each global announced, at connecting and whenever
// one appears later. An interface that matches no branch is left unbound.
static void Global(void*, wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        wayland.compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version,
                                                 kCompositorVersion);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        wayland.shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && wayland.seat == nullptr) {
        // Only the first seat is bound. With one held already, a further seat fails the null test,
        // matches none of the later names and is passed over.
        wayland.seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, kSeatVersion);
        WaylandSeatListen(wayland.seat);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        WaylandOutputsAdd(registry, name, version);
        // Globals come in no fixed order. An output may arrive before the output manager, which is
        // then still null here, so the manager's own branch makes this call again.
        WaylandOutputsFollowLogicalSizes(wayland.outputManager);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        wayland.layerShell = Bind<zwlr_layer_shell_v1>(
            registry, name, &zwlr_layer_shell_v1_interface, version, kLayerShellVersion);
    } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
        wayland.fractionalScale = Bind<wp_fractional_scale_manager_v1>(
            registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        wayland.viewporter =
            Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        wayland.outputManager = Bind<zxdg_output_manager_v1>(
            registry, name, &zxdg_output_manager_v1_interface, version, kOutputManagerVersion);
        WaylandOutputsFollowLogicalSizes(wayland.outputManager);
    }
}

// The registry reports the removal of any kind of global here, so the name need not be an
// output's.
static void GlobalRemove(void*, wl_registry*, uint32_t name) { WaylandOutputsRemove(name); }

// libwayland keeps the pointer to this table instead of copying it, so the table has to outlive
// the registry.
static const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

// Also serves a connection that was opened only partly or not at all, hence the null tests.
// Proxies belong to the display, so they are destroyed first and the disconnect comes last.
void WaylandConnectionClose() {
    WaylandSeatTearDown();
    WaylandOutputsForget();
    if (wayland.outputManager != nullptr) zxdg_output_manager_v1_destroy(wayland.outputManager);
    if (wayland.fractionalScale != nullptr) {
        wp_fractional_scale_manager_v1_destroy(wayland.fractionalScale);
    }
    if (wayland.viewporter != nullptr) wp_viewporter_destroy(wayland.viewporter);
    if (wayland.layerShell != nullptr) zwlr_layer_shell_v1_destroy(wayland.layerShell);
    if (wayland.seat != nullptr) wl_seat_destroy(wayland.seat);
    if (wayland.shm != nullptr) wl_shm_destroy(wayland.shm);
    if (wayland.compositor != nullptr) wl_compositor_destroy(wayland.compositor);
    if (wayland.registry != nullptr) wl_registry_destroy(wayland.registry);
    if (wayland.display != nullptr) wl_display_disconnect(wayland.display);
    // Back to the initial state, so that a second close finds nothing to free and a new connection
    // can bind a seat again.
    wayland = WaylandDisplay{};
}

static constexpr const char* kWentAway = "the Wayland compositor at WAYLAND_DISPLAY went away";

// Says why the connection cannot serve and closes it.
static bool Refuse(const char** why, const char* reason) {
    *why = reason;
    // The reason outlives this call, since the callers pass string literals and nothing owned by
    // the display.
    WaylandConnectionClose();
    return false;
}

// libwayland's own messages would be diagnostic lines of the program's.
static void IgnoreLog(const char*, va_list) {}

// Two roundtrips are needed: the first brings the globals, which Global binds as they arrive, and
// the second brings the events those new objects send in answer. On failure nothing stays open and
// *why is set.
bool WaylandConnectionOpen(const char** why) {
    if (WaylandDisplayConnected()) return true;
    // Drops whatever an earlier connection left behind, so the early returns below have nothing to
    // free.
    WaylandConnectionClose();
    // Without the variable the library would try a default socket: only a
    // Wayland session that says so is one.
    if (std::getenv("WAYLAND_DISPLAY") == nullptr) {
        *why = "WAYLAND_DISPLAY is not set";
        return false;
    }
    wl_log_set_handler_client(IgnoreLog);
    wayland.display = wl_display_connect(nullptr);
    if (wayland.display == nullptr) {
        *why = "no Wayland compositor answers at WAYLAND_DISPLAY";
        return false;
    }
    wayland.registry = wl_display_get_registry(wayland.display);
    wl_registry_add_listener(wayland.registry, &kRegistryListener, nullptr);
    // Returns once the compositor has handled the registry request, so the globals it had at that
    // moment have been through Global and a pointer still null below means that one was not
    // offered.
    if (wl_display_roundtrip(wayland.display) < 0) {
        return Refuse(why, kWentAway);
    }
    if (wayland.layerShell == nullptr) {
        return Refuse(why, "the Wayland compositor offers no layer shell (zwlr_layer_shell_v1)");
    }
    if (wayland.compositor == nullptr || wayland.shm == nullptr) {
        return Refuse(why, "the Wayland compositor offers no output to show a layer surface on");
    }
    // A compositor with no output yet (a laptop's lid closed, a remote session
    // before its output) is still the session's: wait for the first output, as
    // a running meter does when its outputs go.
    while (WaylandOutputsCurrent() == nullptr) {
        // Sleeps until events arrive, with no time limit. The loop ends when Global, called from
        // here, has added an output that becomes the current one, or when the connection fails.
        if (wl_display_dispatch(wayland.display) < 0) {
            return Refuse(why, kWentAway);
        }
    }
    WaylandOutputsFollowLogicalSizes(wayland.outputManager);
    // The output's mode, scale and logical size come in answer to binding it.
    if (wl_display_roundtrip(wayland.display) < 0) {
        return Refuse(why, kWentAway);
    }
    return true;
}

// Tries a connection of its own and drops it at once, binding nothing and leaving the shared state
// as it was.
bool WaylandConnectionCompositorAnswers() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || *name == '\0') return false;
    if (WaylandDisplayConnected()) return true;
    // Set here as well, because this can be called before any connection has been opened.
    wl_log_set_handler_client(IgnoreLog);
    wl_display* probe = wl_display_connect(nullptr);
    if (probe == nullptr) return false;
    wl_display_disconnect(probe);
    return true;
}

// Needs an open connection, as the display is handed to libwayland without a null test.
int WaylandConnectionFd() { return wl_display_get_fd(wayland.display); }

void WaylandConnectionFlush() { wl_display_flush(wayland.display); }

bool WaylandConnectionDispatch() {
    if (!WaylandDisplayUp()) return false;
    wl_display* display = wayland.display;
    // Announcing a read fails while events already queued are undispatched, so those are handed to
    // their listeners until the queue is empty.
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) return false;
    }
    pollfd readable{wl_display_get_fd(display), POLLIN, 0};
    // A timeout of 0 makes poll only look. Either way the announced read has to be finished, by
    // reading or by cancelling, or other readers of the display would wait for it.
    if (poll(&readable, 1, 0) > 0) {
        wl_display_read_events(display);
    } else {
        wl_display_cancel_read(display);
    }
    // Reading only puts events in the queue; the listeners run here.
    wl_display_dispatch_pending(display);
    return true;
}
