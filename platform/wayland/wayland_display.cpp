// The connection to the Wayland compositor: the globals, the output's size
// and scale, reading events without blocking, disconnecting.
#include "wayland/wayland_display.h"

#include <poll.h>

#include <algorithm>
#include <cstdarg>  // for va_list
#include <cstdlib>  // for getenv
#include <cstring>

#include "pm.h"
#include "wayland/wayland_keyboard.h"
#include "wayland/wayland_window.h"
#include "wayland/wayland_window_system.h"

// The highest versions this code speaks of each global.
static constexpr uint32_t kCompositorVersion = 4;  // damage in buffer coordinates
static constexpr uint32_t kSeatVersion = 5;
static constexpr uint32_t kOutputVersion = 2;  // scale and done
static constexpr uint32_t kLayerShellVersion = 4;
static constexpr uint32_t kOutputManagerVersion = 2;

// Scales beyond this are taken as this one, which keeps buffer sizes in range.
static constexpr int32_t kLargestScale = 8;

WaylandDisplay wayland;

template <typename Proxy>
static Proxy* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface,
                   uint32_t offered, uint32_t wanted) {
    return static_cast<Proxy*>(
        wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

static void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t,
                           const char*, const char*, int32_t) {}

static void OutputMode(void*, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    wayland.output.modeWidth = width;
    wayland.output.modeHeight = height;
}

// A window whose scale changed is redrawn after dispatching.
static void OutputDone(void*, wl_output*) {}

static void OutputScale(void*, wl_output*, int32_t factor) {
    wayland.output.scale = std::clamp(factor, 1, kLargestScale);
}

static void OutputName(void*, wl_output*, const char*) {}
static void OutputDescription(void*, wl_output*, const char*) {}

static const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone,
                                                   OutputScale,    OutputName, OutputDescription};

static void LogicalPosition(void*, zxdg_output_v1*, int32_t, int32_t) {}

static void LogicalSize(void*, zxdg_output_v1*, int32_t width, int32_t height) {
    wayland.output.logicalWidth = width;
    wayland.output.logicalHeight = height;
}

static void XdgOutputDone(void*, zxdg_output_v1*) {}
static void XdgOutputName(void*, zxdg_output_v1*, const char*) {}
static void XdgOutputDescription(void*, zxdg_output_v1*, const char*) {}

static const zxdg_output_v1_listener kXdgOutputListener = {
    LogicalPosition, LogicalSize, XdgOutputDone, XdgOutputName, XdgOutputDescription};

static void Global(void*, wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        wayland.compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version,
                                                 kCompositorVersion);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        wayland.shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && wayland.seat == nullptr) {
        wayland.seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, kSeatVersion);
        ListenToSeat(wayland.seat);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 &&
               wayland.output.output == nullptr) {
        wayland.output.output =
            Bind<wl_output>(registry, name, &wl_output_interface, version, kOutputVersion);
        wayland.output.name = name;
        wl_output_add_listener(wayland.output.output, &kOutputListener, nullptr);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        wayland.layerShell = Bind<zwlr_layer_shell_v1>(
            registry, name, &zwlr_layer_shell_v1_interface, version, kLayerShellVersion);
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        wayland.outputManager = Bind<zxdg_output_manager_v1>(
            registry, name, &zxdg_output_manager_v1_interface, version, kOutputManagerVersion);
    }
}

static void GlobalRemove(void*, wl_registry*, uint32_t) {}

static const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

// Forgets everything and closes the connection.
static void Disconnect() {
    TearDownSeatKeyboard();
    if (wayland.output.xdgOutput != nullptr) zxdg_output_v1_destroy(wayland.output.xdgOutput);
    if (wayland.output.output != nullptr) wl_output_destroy(wayland.output.output);
    if (wayland.outputManager != nullptr) zxdg_output_manager_v1_destroy(wayland.outputManager);
    if (wayland.layerShell != nullptr) zwlr_layer_shell_v1_destroy(wayland.layerShell);
    if (wayland.seat != nullptr) wl_seat_destroy(wayland.seat);
    if (wayland.shm != nullptr) wl_shm_destroy(wayland.shm);
    if (wayland.compositor != nullptr) wl_compositor_destroy(wayland.compositor);
    if (wayland.registry != nullptr) wl_registry_destroy(wayland.registry);
    if (wayland.display != nullptr) wl_display_disconnect(wayland.display);
    wayland = WaylandDisplay{};
}

bool WaylandUp() { return wayland.up && wl_display_get_error(wayland.display) == 0; }

int32_t OutputWidth() {
    const WaylandOutput& output = wayland.output;
    return output.logicalWidth > 0 ? output.logicalWidth : output.modeWidth / output.scale;
}

int32_t OutputHeight() {
    const WaylandOutput& output = wayland.output;
    return output.logicalHeight > 0 ? output.logicalHeight : output.modeHeight / output.scale;
}

int32_t OutputScale() { return wayland.output.scale; }

// libwayland's own messages would be diagnostic lines of the program's.
static void IgnoreLog(const char*, va_list) {}

bool WaylandConnect(const char** why) {
    if (wayland.display != nullptr && wl_display_get_error(wayland.display) == 0) return true;
    Disconnect();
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
    if (wl_display_roundtrip(wayland.display) < 0) {
        *why = "the Wayland compositor at WAYLAND_DISPLAY went away";
        Disconnect();
        return false;
    }
    if (wayland.layerShell == nullptr) {
        *why = "the Wayland compositor offers no layer shell (zwlr_layer_shell_v1)";
        Disconnect();
        return false;
    }
    if (wayland.compositor == nullptr || wayland.shm == nullptr ||
        wayland.output.output == nullptr) {
        *why = "the Wayland compositor offers no output to show a layer surface on";
        Disconnect();
        return false;
    }
    if (wayland.outputManager != nullptr) {
        wayland.output.xdgOutput =
            zxdg_output_manager_v1_get_xdg_output(wayland.outputManager, wayland.output.output);
        zxdg_output_v1_add_listener(wayland.output.xdgOutput, &kXdgOutputListener, nullptr);
    }
    // The output's mode, scale and logical size come in answer to binding it.
    if (wl_display_roundtrip(wayland.display) < 0) {
        *why = "the Wayland compositor at WAYLAND_DISPLAY went away";
        Disconnect();
        return false;
    }
    return true;
}

bool WaylandInitialize() {
    wayland.up = true;
    return true;
}

void WaylandTerminate() {
    DestroyAllLayerWindows();
    Disconnect();
}

LONG WaylandScreenValue(LONG index) {
    if (wayland.display == nullptr) return 0;
    return index == SV_CXSCREEN ? OutputWidth() : OutputHeight();
}

int WaylandPollFd() { return wl_display_get_fd(wayland.display); }

void WaylandFlush() { wl_display_flush(wayland.display); }

// Reads what the socket holds without blocking, then handles it. A closed or
// broken connection leaves an error on the display, which ends the loop.
void WaylandReadEvents() {
    if (!WaylandUp()) return;
    wl_display* display = wayland.display;
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) return;
    }
    pollfd readable{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&readable, 1, 0) > 0) {
        wl_display_read_events(display);
    } else {
        wl_display_cancel_read(display);
    }
    wl_display_dispatch_pending(display);
    HandleLayerConfigures();
}
