// Standard windows on Wayland: the layer surface of each, made on the current
// output when the window is shown, placed at the nearest corner, made again
// elsewhere when its output goes, and configured by the compositor.
#include "wayland/wayland_window.h"

#include <algorithm>
#include <cstdint>

#include "core/region.h"
#include "core/std_window.h"
#include "core/window_paint.h"
#include "pm.h"
#include "wayland/layer_placement.h"
#include "wayland/layer_surface.h"
#include "wayland/output_following.h"
#include "wayland/shm_buffer.h"
#include "wayland/wayland_canvas.h"
#include "wayland/wayland_display.h"
#include "wayland/wayland_outputs.h"

static void Configure(void*, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                      uint32_t height) {
    LayerSurface* surface = LayerSurfaceOfLayer(layer);
    if (surface == nullptr) return;
    surface->configurePending = true;
    surface->configureSerial = serial;
    surface->configureWidth = static_cast<int32_t>(std::min<uint32_t>(width, kMaxFrameSize));
    surface->configureHeight = static_cast<int32_t>(std::min<uint32_t>(height, kMaxFrameSize));
}

// The compositor took the surface away, as it does when its output goes: the
// window moves to another output after dispatching.
static void Closed(void*, zwlr_layer_surface_v1* layer) {
    if (LayerSurface* surface = LayerSurfaceOfLayer(layer)) surface->closed = true;
}

static const zwlr_layer_surface_v1_listener kLayerListener = {Configure, Closed};

// The scale the compositor prefers for the surface; the canvas follows after
// dispatching.
static void PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
    static_cast<LayerSurface*>(data)->preferredScale = SaturateToLong(scale);
}

static const wp_fractional_scale_v1_listener kFractionalScaleListener = {PreferredScale};

// Anchors the surface to the nearest corner of the output with its margins and size.
static void ApplyPlacement(const LayerSurface& surface) {
    const LayerPlacement place =
        LayerPlacementOnOutput(surface.x, surface.y, surface.askedWidth, surface.askedHeight,
                               WaylandOutputsWidth(), WaylandOutputsHeight());
    // A size of 0 would ask to be stretched between opposite edges.
    zwlr_layer_surface_v1_set_size(surface.layer,
                                   static_cast<uint32_t>(std::max(surface.askedWidth, 1)),
                                   static_cast<uint32_t>(std::max(surface.askedHeight, 1)));
    zwlr_layer_surface_v1_set_anchor(surface.layer, place.anchor);
    zwlr_layer_surface_v1_set_margin(surface.layer, place.top, place.right, place.bottom,
                                     place.left);
}

// A layer surface on the top layer of the current output: above ordinary
// windows, below full-screen ones; no exclusive zone. It asks for no keyboard:
// compositors that give the keyboard to a surface that may take it would take
// it from the user's window at start.
static void ShowSurface(LayerSurface& surface) {
    surface.surface = wl_compositor_create_surface(wayland.compositor);
    surface.layer = zwlr_layer_shell_v1_get_layer_surface(
        wayland.layerShell, surface.surface, WaylandOutputsCurrent(), ZWLR_LAYER_SHELL_V1_LAYER_TOP,
        surface.layerNamespace.c_str());
    surface.output = WaylandOutputsCurrentName();
    zwlr_layer_surface_v1_add_listener(surface.layer, &kLayerListener, nullptr);
    if (wayland.fractionalScale != nullptr && wayland.viewporter != nullptr) {
        surface.viewport = wp_viewporter_get_viewport(wayland.viewporter, surface.surface);
        surface.fractionalScale = wp_fractional_scale_manager_v1_get_fractional_scale(
            wayland.fractionalScale, surface.surface);
        wp_fractional_scale_v1_add_listener(surface.fractionalScale, &kFractionalScaleListener,
                                            &surface);
    }
    ApplyPlacement(surface);
    zwlr_layer_surface_v1_set_exclusive_zone(surface.layer, 0);
    // The first commit carries no buffer; the compositor answers with a configure.
    wl_surface_commit(surface.surface);
}

// What was shown goes with the surface; a new one starts from its first configure.
static void HideSurface(LayerSurface& surface) {
    if (surface.fractionalScale != nullptr) wp_fractional_scale_v1_destroy(surface.fractionalScale);
    if (surface.viewport != nullptr) wp_viewport_destroy(surface.viewport);
    if (surface.layer != nullptr) zwlr_layer_surface_v1_destroy(surface.layer);
    if (surface.surface != nullptr) wl_surface_destroy(surface.surface);
    ShmBufferFreePool(surface.buffers);
    WaylandCanvasDrop(&surface);
    surface.fractionalScale = nullptr;
    surface.viewport = nullptr;
    surface.preferredScale = 0;
    surface.layer = nullptr;
    surface.surface = nullptr;
    surface.output = 0;
    surface.closed = false;
    surface.keysAsked = false;
    surface.configured = false;
    surface.configurePending = false;
}

// A surface closed by the compositor, or on an output that went away, is made
// again on the current output (see output_following.h).
void WaylandWindowFollowOutputs() {
    for (const StdWindow& window : AllStdWindows()) {
        LayerSurface* surface = LayerSurfaceOf(window);
        if (!window.shown || surface == nullptr) continue;
        const SurfaceOnOutputs on{surface->surface != nullptr, surface->closed, surface->output,
                                  surface->stranding};
        const OutputsNow now{WaylandOutputsCurrentName(), WaylandOutputsGeneration(),
                             WaylandOutputsAnother()};
        const OutputStep step = OutputFollowingStep(on, now);
        if (step.hide) HideSurface(*surface);
        if (step.moveOff != 0) WaylandOutputsMoveOff(step.moveOff);
        surface->stranding = step.stranding;
        if (step.show && WaylandOutputsCurrentDescribed()) ShowSurface(*surface);
    }
}

void WaylandWindowHandleConfigures() {
    // Windows may come and go while their procedures run: look each up again.
    for (size_t i = 0; i < AllStdWindows().size(); ++i) {
        StdWindow& window = AllStdWindows()[i];
        LayerSurface* found = LayerSurfaceOf(window);
        if (found == nullptr) continue;
        LayerSurface& surface = *found;
        if (surface.layer == nullptr || (!surface.configured && !surface.configurePending)) {
            continue;
        }
        const HWND frame = window.frame;
        int32_t width = surface.configured ? window.width : surface.askedWidth;
        int32_t height = surface.configured ? window.height : surface.askedHeight;
        bool changed = !surface.configured || surface.scale != WaylandCanvasScale(surface);
        if (surface.configurePending) {
            surface.configurePending = false;
            surface.configured = true;
            zwlr_layer_surface_v1_ack_configure(surface.layer, surface.configureSerial);
            // A size of 0 leaves the choice to us: the size asked for.
            width = surface.configureWidth > 0 ? surface.configureWidth : surface.askedWidth;
            height = surface.configureHeight > 0 ? surface.configureHeight : surface.askedHeight;
            changed = changed || width != window.width || height != window.height;
        }
        // Repeated configures of the same size change nothing on the screen. A new
        // canvas is drawn whole, as an exposure is on X11: what was still to be
        // painted is all of the client now.
        if (changed) {
            WaylandCanvasNew(&window, &surface, width, height);
            window.update = Region{};
            Region exposed;
            AddToRegion(exposed, WholeWindowClient(window));
            ExposeWindow(frame, exposed);
        }
    }
}

bool WaylandWindowCreate(StdWindow* window, ULONG, const char* className, const char*) {
    // A layer surface has no title and no task-list entry: the title is not shown.
    if (!WaylandDisplayUp()) return false;
    LayerSurfaceAdd(window, className);
    return true;
}

bool WaylandWindowPlace(StdWindow* window, HWND, LONG x, LONG y, LONG cx, LONG cy, ULONG flags) {
    LayerSurface* found = LayerSurfaceOf(*window);
    if (!WaylandDisplayUp() || found == nullptr) return false;
    LayerSurface& surface = *found;
    if ((flags & SWP_MOVE) != 0) {
        surface.x = x;
        surface.y = y;
    }
    if ((flags & SWP_SIZE) != 0) {
        // A shown surface takes the new size at its next configure.
        surface.askedWidth = std::clamp<LONG>(cx, 0, kMaxFrameSize);
        surface.askedHeight = std::clamp<LONG>(cy, 0, kMaxFrameSize);
        if (!surface.configured) {
            window->width = surface.askedWidth;
            window->height = surface.askedHeight;
        }
    }
    // The top layer is above every ordinary window already: SWP_ZORDER needs nothing.
    if ((flags & SWP_SHOW) != 0 && !window->shown) {
        window->shown = true;
        ShowSurface(surface);
    } else if (window->shown && surface.surface != nullptr &&
               (flags & (SWP_MOVE | SWP_SIZE)) != 0) {
        ApplyPlacement(surface);
        wl_surface_commit(surface.surface);
    }
    return true;
}

void WaylandWindowDestroy(StdWindow* window) {
    if (LayerSurface* surface = LayerSurfaceOf(*window)) HideSurface(*surface);
    LayerSurfaceRemove(window);
}
