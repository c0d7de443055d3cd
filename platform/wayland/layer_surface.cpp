#include "wayland/layer_surface.h"

#include <list>

#include "core/std_window.h"
#include "pm.h"

// One a window; a list, so that the windows' pointers to them stay good.
static std::list<LayerSurface> surfaces;

LayerSurface& LayerSurfaceAdd(StdWindow* window, const char* layerNamespace) {
    LayerSurface& surface = surfaces.emplace_back();
    surface.layerNamespace = layerNamespace;
    window->surface = &surface;
    return surface;
}

void LayerSurfaceRemove(StdWindow* window) {
    std::erase_if(surfaces, [window](const LayerSurface& s) { return &s == window->surface; });
    window->surface = nullptr;
}

// The window's pointer is taken only when it is one of the records.
LayerSurface* LayerSurfaceOf(const StdWindow& window) {
    for (LayerSurface& surface : surfaces) {
        if (&surface == window.surface) return &surface;
    }
    return nullptr;
}

LayerSurface* LayerSurfaceOfLayer(const zwlr_layer_surface_v1* layer) {
    for (LayerSurface& surface : surfaces) {
        if (surface.layer == layer) return &surface;
    }
    return nullptr;
}

HWND LayerSurfaceClient(const wl_surface* wlSurface) {
    if (wlSurface == nullptr) return NULLHANDLE;
    for (const StdWindow& window : AllStdWindows()) {
        const LayerSurface* surface = LayerSurfaceOf(window);
        if (surface != nullptr && surface->surface == wlSurface) return window.client;
    }
    return NULLHANDLE;
}
