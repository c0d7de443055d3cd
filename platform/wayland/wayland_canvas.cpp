// Drawing standard windows on Wayland: what a window shows is kept in a canvas
// at the surface's scale (a fractional one shown through a viewport where the
// compositor offers it); a paint fills the canvas, and presenting commits a
// buffer with only the filled part damaged.
#include "wayland/wayland_canvas.h"

#include <algorithm>
#include <cstdint>

#include "core/palette.h"
#include "core/window_paint.h"
#include "pm.h"
#include "wayland/buffer_scale.h"
#include "wayland/layer_surface.h"
#include "wayland/shm_buffer.h"
#include "wayland/wayland_display.h"
#include "wayland/wayland_outputs.h"

// A canvas larger than this is not drawn at all (4096 by 4096 pixels).
static constexpr int64_t kMaxCanvasPixels = int64_t{4096} * 4096;

// Preferred scales beyond this are taken as this one, as the outputs' are.
static constexpr int32_t kLargestScale = 8 * kScaleDenominator;

// XRGB8888 pixels of the palette's colours.
static constexpr uint32_t kOpaque = 0xFF000000;
static constexpr uint32_t kWhite = kOpaque | kPaletteRgb[kSlotBackground];
static constexpr uint32_t kBlack = kOpaque | kPaletteRgb[kSlotBorder];

static uint32_t PixelOf(LONG colour) {
    const ColourSlot slot = PaletteSlot(colour);
    return slot < kSlots ? kOpaque | kPaletteRgb[slot] : 0;
}

static bool CanvasReady(const LayerSurface& surface) {
    return surface.surface != nullptr && surface.scale > 0 && !surface.canvas.empty();
}

int32_t WaylandCanvasScale(const LayerSurface& surface) {
    if (surface.viewport != nullptr && surface.preferredScale > 0) {
        return std::min(surface.preferredScale, kLargestScale);
    }
    const bool scalable =
        wl_surface_get_version(surface.surface) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION;
    return kScaleDenominator * (scalable ? WaylandOutputsScale() : 1);
}

// The canvas's pixels across and down: the frame's size at its scale.
static int32_t CanvasWidth(const StdWindow& window, const LayerSurface& surface) {
    return BufferScaleToPixels(window.width, surface.scale);
}

static int32_t CanvasHeight(const StdWindow& window, const LayerSurface& surface) {
    return BufferScaleToPixels(window.height, surface.scale);
}

void WaylandCanvasNew(StdWindow* window, LayerSurface* surface, int32_t width, int32_t height) {
    window->width = width;
    window->height = height;
    surface->scale = WaylandCanvasScale(*surface);
    const int64_t pixels =
        int64_t{CanvasWidth(*window, *surface)} * CanvasHeight(*window, *surface);
    surface->canvas.assign(pixels <= kMaxCanvasPixels ? static_cast<size_t>(pixels) : 0, kWhite);
    surface->damage = Region{};
    AddToRegion(surface->damage, Box{0, 0, width, height});
    // The buffer, whatever its scale, covers the frame's size on the output
    // (an empty frame has no buffer, and a destination of 0 would be an error).
    if (surface->viewport != nullptr && width > 0 && height > 0) {
        wp_viewport_set_destination(surface->viewport, width, height);
    }
}

void WaylandCanvasDrop(LayerSurface* surface) {
    surface->scale = 0;
    surface->canvas.clear();
    surface->damage = Region{};
}

// A box of frame coordinates as the canvas's pixels it covers.
static Box CanvasBox(const Box& box, int32_t scale) {
    return Box{BufferScaleToPixels(box.x0, scale), BufferScaleToPixels(box.y0, scale),
               BufferScaleToPixels(box.x1, scale), BufferScaleToPixels(box.y1, scale)};
}

// Fills the part of a box of frame coordinates inside the frame on the canvas.
static void FillFrameBox(const StdWindow& window, LayerSurface& surface, Box box, uint32_t pixel) {
    box = RegionBoxIntersection(box, Box{0, 0, window.width, window.height});
    if (!CanvasReady(surface) || RegionBoxEmpty(box)) return;
    const Box pixels = CanvasBox(box, surface.scale);
    const size_t stride = static_cast<size_t>(CanvasWidth(window, surface));
    for (int32_t row = pixels.y0; row < pixels.y1; ++row) {
        uint32_t* line = surface.canvas.data() + static_cast<size_t>(row) * stride;
        std::fill(line + pixels.x0, line + pixels.x1, pixel);
    }
    AddToRegion(surface.damage, box);
}

bool WaylandCanvasDrawable(const StdWindow& window) {
    const LayerSurface* surface = LayerSurfaceOf(window);
    return surface != nullptr && CanvasReady(*surface);
}

// The boxes are in the client's coordinates.
bool WaylandCanvasFillBoxes(StdWindow* window, const Box* boxes, int count, LONG colour) {
    LayerSurface* surface = LayerSurfaceOf(*window);
    const uint32_t pixel = PixelOf(colour);
    if (pixel == 0 || surface == nullptr || !CanvasReady(*surface) || !WaylandDisplayUp()) {
        return false;
    }
    const int32_t b = window->border;
    for (int i = 0; i < count; ++i) {
        const Box& box = boxes[i];
        FillFrameBox(*window, *surface, Box{box.x0 + b, box.y0 + b, box.x1 + b, box.y1 + b}, pixel);
    }
    return true;
}

void WaylandCanvasPaintBorder(StdWindow* window) {
    LayerSurface* found = LayerSurfaceOf(*window);
    if (found == nullptr || window->border == 0 || window->width == 0 || window->height == 0) {
        return;
    }
    for (const Box& edge : BorderEdgesToPaint(*window)) FillFrameBox(*window, *found, edge, kBlack);
}

// Shows what changed on the canvas since the last commit: a buffer the
// compositor does not hold gets the canvas, and only the changes are damaged.
void WaylandCanvasPresent(StdWindow* window) {
    LayerSurface* found = LayerSurfaceOf(*window);
    if (found == nullptr || !WaylandDisplayUp() || !CanvasReady(*found) ||
        RegionEmpty(found->damage)) {
        return;
    }
    LayerSurface& surface = *found;
    const int32_t scale = surface.scale;
    ShmBuffer* buffer = ShmBufferIdle(wayland.shm, surface.buffers, CanvasWidth(*window, surface),
                                      CanvasHeight(*window, surface));
    if (buffer == nullptr) return;
    std::copy(surface.canvas.begin(), surface.canvas.end(), buffer->pixels);
    // Through a viewport the buffer's scale stays 1; else it is a whole one.
    if (surface.viewport == nullptr &&
        wl_surface_get_version(surface.surface) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) {
        wl_surface_set_buffer_scale(surface.surface, scale / kScaleDenominator);
    }
    wl_surface_attach(surface.surface, buffer->buffer, 0, 0);
    const bool inBuffer =
        wl_surface_get_version(surface.surface) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
    for (int i = 0; i < surface.damage.count; ++i) {
        const Box& box = surface.damage.boxes[i];
        if (inBuffer) {
            const Box pixels = CanvasBox(box, scale);
            wl_surface_damage_buffer(surface.surface, pixels.x0, pixels.y0, pixels.x1 - pixels.x0,
                                     pixels.y1 - pixels.y0);
        } else {
            wl_surface_damage(surface.surface, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
        }
    }
    wl_surface_commit(surface.surface);
    buffer->busy = true;
    surface.damage = Region{};
}
