// Standard windows on Wayland: each frame with its client is one layer
// surface on the top layer, placed at the nearest corner of the output. What
// the window shows is kept in a canvas at the output's resolution; a paint
// fills the canvas and commits a buffer with only the filled part damaged.
#include "wayland/wayland_window.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "core/message_queue.h"
#include "core/region.h"
#include "core/timers.h"
#include "core/window_system.h"
#include "pm.h"
#include "wayland/layer_placement.h"
#include "wayland/shm_buffer.h"
#include "wayland/wayland_display.h"
#include "wayland/wayland_outputs.h"
#include "wayland/wayland_window_system.h"

// The largest side of a frame, as on X11.
static constexpr int32_t kMaxSize = 32767;
// A canvas larger than this is not drawn at all (4096 by 4096 pixels).
static constexpr int64_t kMaxCanvasPixels = int64_t{4096} * 4096;

// XRGB8888 pixels of the colours a presentation space fills with.
static constexpr uint32_t kWhite = 0xFFFFFFFF;
static constexpr uint32_t kBlack = 0xFF000000;

struct LayerWindow {
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
    PFNWP proc = nullptr;  // the client's window procedure
    ULONG classStyle = 0;
    std::string layerNamespace;
    int32_t border = 0;  // 1 with FCF_BORDER
    int32_t x = 0;       // the frame's bottom left corner on the output, y up
    int32_t y = 0;
    int32_t askedWidth = 0;  // the frame's outer size as placed, for the next configure
    int32_t askedHeight = 0;
    int32_t width = 0;  // the frame's outer size as shown: the canvas's, once configured
    int32_t height = 0;
    bool shown = false;
    wl_surface* surface = nullptr;  // nullptr while shown only when no output can take it
    zwlr_layer_surface_v1* layer = nullptr;
    uint32_t output = 0;         // the global name of the output the surface is on
    bool closed = false;         // the compositor took the surface away
    bool stranded = false;       // closed with no other output to go to ...
    uint32_t strandedOn = 0;     // ... on this output ...
    uint32_t strandedAt = 0;     // ... while the outputs were at this generation
    bool keysAsked = false;      // the surface asks for the keyboard after a click
    bool configured = false;        // a configure was acknowledged: buffers may be attached
    bool configurePending = false;  // a configure came and is not acknowledged yet
    uint32_t configureSerial = 0;
    int32_t configureWidth = 0;
    int32_t configureHeight = 0;
    int32_t scale = 0;             // the canvas's scale; 0 until the first configure
    std::vector<uint32_t> canvas;  // width * scale by height * scale pixels
    Region damage;                 // canvas changes not yet committed, in frame coordinates
    std::list<ShmBuffer> buffers;
    Region update;  // the client's part still to be painted, in client coordinates (top left)
    HPS paint = 0;  // the presentation space of a paint in progress
    bool syncPainting = false;
    Region paintClip;  // what that paint may touch
};

static std::vector<LayerWindow> windows;
static HWND nextHandle = 0x10000;  // frames take even handles, their clients the next odd one
static HPS nextPaint = 0x20000;

static LayerWindow* FindLayerWindow(HWND hwnd) {
    if (hwnd == NULLHANDLE) return nullptr;
    for (LayerWindow& window : windows) {
        if (window.frame == hwnd || window.client == hwnd) return &window;
    }
    return nullptr;
}

static LayerWindow* FindPaintWindow(HPS hps) {
    if (hps == 0) return nullptr;
    for (LayerWindow& window : windows) {
        if (window.paint == hps) return &window;
    }
    return nullptr;
}

static int32_t ClientWidth(const LayerWindow& window) {
    return std::max(window.width - 2 * window.border, 0);
}

static int32_t ClientHeight(const LayerWindow& window) {
    return std::max(window.height - 2 * window.border, 0);
}

static Box WholeClient(const LayerWindow& window) {
    return Box{0, 0, ClientWidth(window), ClientHeight(window)};
}

// The output's scale, where the compositor takes buffers of another scale.
static int32_t SurfaceScale(const LayerWindow& window) {
    const bool scalable =
        wl_surface_get_version(window.surface) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION;
    return scalable ? OutputScale() : 1;
}

static bool CanvasReady(const LayerWindow& window) {
    return window.scale > 0 && !window.canvas.empty();
}

// Window coordinates (origin bottom left, y up) to client coordinates (origin
// top left), clipped to the client.
static Box BoxOfRect(const LayerWindow& window, const RECTL& rect) {
    const int64_t width = ClientWidth(window);
    const int64_t height = ClientHeight(window);
    auto clamp = [](int64_t value, int64_t high) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, 0, high));
    };
    return Box{clamp(rect.xLeft, width), clamp(height - rect.yTop, height),
               clamp(rect.xRight, width), clamp(height - rect.yBottom, height)};
}

static RECTL RectOfBox(const LayerWindow& window, const Box& box) {
    if (BoxEmpty(box)) return RECTL{0, 0, 0, 0};
    const int32_t height = ClientHeight(window);
    return RECTL{box.x0, height - box.y1, box.x1, height - box.y0};
}

static uint32_t PixelOf(LONG colour) {
    switch (colour) {
        case CLR_BACKGROUND:
            return kWhite;
        case CLR_RED:
            return 0xFFFF0000;
        case CLR_GREEN:
            return 0xFF00FF00;
        case CLR_YELLOW:
            return 0xFFFFFF00;
        default:
            return 0;
    }
}

// Fills the part of a box of frame coordinates inside the frame on the canvas.
static void FillFrameBox(LayerWindow& window, Box box, uint32_t pixel) {
    box = Intersection(box, Box{0, 0, window.width, window.height});
    if (!CanvasReady(window) || BoxEmpty(box)) return;
    const int32_t scale = window.scale;
    const size_t stride = static_cast<size_t>(window.width) * static_cast<size_t>(scale);
    for (int32_t row = box.y0 * scale; row < box.y1 * scale; ++row) {
        uint32_t* line = window.canvas.data() + static_cast<size_t>(row) * stride;
        std::fill(line + box.x0 * scale, line + box.x1 * scale, pixel);
    }
    AddToRegion(window.damage, box);
}

// Fills the part of a client box inside the region.
static void FillClipped(LayerWindow& window, const Region& clip, const Box& box, uint32_t pixel) {
    for (int i = 0; i < clip.count; ++i) {
        const Box piece = Intersection(clip.boxes[i], box);
        if (BoxEmpty(piece)) continue;
        const int32_t b = window.border;
        FillFrameBox(window, Box{piece.x0 + b, piece.y0 + b, piece.x1 + b, piece.y1 + b}, pixel);
    }
}

static void PaintBorder(LayerWindow& window) {
    if (window.border == 0 || window.width == 0 || window.height == 0) return;
    const int32_t w = window.width;
    const int32_t h = window.height;
    FillFrameBox(window, Box{0, 0, w, 1}, kBlack);
    FillFrameBox(window, Box{0, h - 1, w, h}, kBlack);
    FillFrameBox(window, Box{0, 1, 1, h - 1}, kBlack);
    FillFrameBox(window, Box{w - 1, 1, w, h - 1}, kBlack);
}

// Shows what changed on the canvas since the last commit: a buffer the
// compositor does not hold gets the canvas, and only the changes are damaged.
static void Commit(LayerWindow& window) {
    if (!CanvasReady(window) || RegionEmpty(window.damage)) return;
    const int32_t scale = window.scale;
    ShmBuffer* buffer =
        IdleBuffer(wayland.shm, window.buffers, window.width * scale, window.height * scale);
    if (buffer == nullptr) return;
    std::copy(window.canvas.begin(), window.canvas.end(), buffer->pixels);
    if (wl_surface_get_version(window.surface) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) {
        wl_surface_set_buffer_scale(window.surface, scale);
    }
    wl_surface_attach(window.surface, buffer->buffer, 0, 0);
    const bool inBuffer =
        wl_surface_get_version(window.surface) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
    for (int i = 0; i < window.damage.count; ++i) {
        const Box& box = window.damage.boxes[i];
        if (inBuffer) {
            wl_surface_damage_buffer(window.surface, box.x0 * scale, box.y0 * scale,
                                     (box.x1 - box.x0) * scale, (box.y1 - box.y0) * scale);
        } else {
            wl_surface_damage(window.surface, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
        }
    }
    wl_surface_commit(window.surface);
    buffer->busy = true;
    window.damage = Region{};
}

// Sends WM_PAINT at once to a client of a CS_SYNCPAINT class with something to
// paint; a paint asked for while one is sent waits for the queue.
static void SyncPaint(HWND client) {
    LayerWindow* window = FindLayerWindow(client);
    if (window == nullptr || (window->classStyle & CS_SYNCPAINT) == 0 || !CanvasReady(*window) ||
        window->paint != 0 || window->syncPainting || RegionEmpty(window->update)) {
        return;
    }
    window->syncPainting = true;
    WinSendMsg(client, WM_PAINT, 0, 0);
    if ((window = FindLayerWindow(client)) != nullptr) window->syncPainting = false;
}

static void InvalidateClient(HWND client, Box box) {
    LayerWindow* window = FindLayerWindow(client);
    if (window == nullptr) return;
    AddToRegion(window->update, Intersection(box, WholeClient(*window)));
    SyncPaint(client);
}

// Draws the whole window anew at its size and the output's scale: the border,
// the background if the client asks for it through WM_ERASEBACKGROUND (as an
// exposure does on X11), then the client through WM_PAINT.
static void Redraw(HWND frame, int32_t width, int32_t height) {
    LayerWindow* window = FindLayerWindow(frame);
    if (window == nullptr) return;
    window->width = width;
    window->height = height;
    window->scale = SurfaceScale(*window);
    const int64_t pixels = int64_t{width} * height * window->scale * window->scale;
    window->canvas.assign(pixels <= kMaxCanvasPixels ? static_cast<size_t>(pixels) : 0, kWhite);
    window->damage = Region{};
    AddToRegion(window->damage, Box{0, 0, width, height});
    // What was still to be painted is all of the client now.
    window->update = Region{};
    PaintBorder(*window);
    const HWND client = window->client;
    if (client != NULLHANDLE && window->paint == 0) {
        Region exposed;
        AddToRegion(exposed, WholeClient(*window));
        const HPS hps = nextPaint++;
        window->paint = hps;
        window->paintClip = exposed;
        RECTL bounds = RectOfBox(*window, WholeClient(*window));
        const MRESULT erase =
            WinSendMsg(client, WM_ERASEBACKGROUND, hps, reinterpret_cast<MPARAM>(&bounds));
        if ((window = FindLayerWindow(frame)) == nullptr) return;
        if (window->paint == hps) {
            window->paint = 0;
            window->paintClip = Region{};
        }
        if (erase != 0) FillClipped(*window, exposed, WholeClient(*window), kWhite);
    }
    if (window->client != NULLHANDLE) {
        AddToRegion(window->update, WholeClient(*window));
        SyncPaint(window->client);
    }
    if ((window = FindLayerWindow(frame)) != nullptr) Commit(*window);
}

static LayerWindow* FindByLayer(const zwlr_layer_surface_v1* layer) {
    for (LayerWindow& window : windows) {
        if (window.layer == layer) return &window;
    }
    return nullptr;
}

static void Configure(void*, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                      uint32_t height) {
    LayerWindow* window = FindByLayer(layer);
    if (window == nullptr) return;
    window->configurePending = true;
    window->configureSerial = serial;
    window->configureWidth = static_cast<int32_t>(std::min<uint32_t>(width, kMaxSize));
    window->configureHeight = static_cast<int32_t>(std::min<uint32_t>(height, kMaxSize));
}

// The compositor took the surface away, as it does when its output goes: the
// window moves to another output after dispatching.
static void Closed(void*, zwlr_layer_surface_v1* layer) {
    if (LayerWindow* window = FindByLayer(layer)) window->closed = true;
}

static const zwlr_layer_surface_v1_listener kLayerListener = {Configure, Closed};

// Anchors the surface to the nearest corner of the output with its margins and size.
static void ApplyPlacement(const LayerWindow& window) {
    const LayerPlacement place = PlaceOnOutput(window.x, window.y, window.askedWidth,
                                               window.askedHeight, OutputWidth(), OutputHeight());
    // A size of 0 would ask to be stretched between opposite edges.
    zwlr_layer_surface_v1_set_size(window.layer,
                                   static_cast<uint32_t>(std::max(window.askedWidth, 1)),
                                   static_cast<uint32_t>(std::max(window.askedHeight, 1)));
    zwlr_layer_surface_v1_set_anchor(window.layer, place.anchor);
    zwlr_layer_surface_v1_set_margin(window.layer, place.top, place.right, place.bottom,
                                     place.left);
}

// A layer surface on the top layer of the current output: above ordinary
// windows, below full-screen ones; no exclusive zone. It asks for no keyboard:
// compositors that give the keyboard to a surface that may take it would take
// it from the user's window at start.
static void ShowSurface(LayerWindow& window) {
    window.surface = wl_compositor_create_surface(wayland.compositor);
    window.layer = zwlr_layer_shell_v1_get_layer_surface(
        wayland.layerShell, window.surface, CurrentOutput(), ZWLR_LAYER_SHELL_V1_LAYER_TOP,
        window.layerNamespace.c_str());
    window.output = CurrentOutputName();
    zwlr_layer_surface_v1_add_listener(window.layer, &kLayerListener, nullptr);
    ApplyPlacement(window);
    zwlr_layer_surface_v1_set_exclusive_zone(window.layer, 0);
    // The first commit carries no buffer; the compositor answers with a configure.
    wl_surface_commit(window.surface);
}

// What was shown goes with the surface; a new one starts from its first configure.
static void DestroySurface(LayerWindow& window) {
    if (window.layer != nullptr) zwlr_layer_surface_v1_destroy(window.layer);
    if (window.surface != nullptr) wl_surface_destroy(window.surface);
    FreeBuffers(window.buffers);
    window.layer = nullptr;
    window.surface = nullptr;
    window.output = 0;
    window.closed = false;
    window.keysAsked = false;
    window.configured = false;
    window.configurePending = false;
}

// Sets what the surface asks of the keyboard and commits it.
static void AskKeyboard(LayerWindow& window, bool wanted) {
    if (window.layer == nullptr || window.keysAsked == wanted) return;
    window.keysAsked = wanted;
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        window.layer, wanted ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                             : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    wl_surface_commit(window.surface);
}

void AskForKeys(HWND client) {
    if (LayerWindow* window = FindLayerWindow(client)) AskKeyboard(*window, true);
}

void GiveKeysBack(HWND client) {
    if (LayerWindow* window = FindLayerWindow(client)) AskKeyboard(*window, false);
}

void PostToLayerClients(ULONG msg, MPARAM mp1, MPARAM mp2) {
    for (const LayerWindow& window : windows) {
        if (window.client != NULLHANDLE) PostToQueue(window.client, msg, mp1, mp2);
    }
}

// A surface closed by the compositor, or on an output that went away, is made
// again on the current output; one closed on the only output waits until an
// output comes or goes.
void FollowOutputs() {
    for (LayerWindow& window : windows) {
        if (!window.shown) continue;
        if (window.closed) {
            const uint32_t lost = window.output;
            DestroySurface(window);
            if (lost == CurrentOutputName() && !MoveOffOutput(lost)) {
                window.stranded = true;
                window.strandedOn = lost;
                window.strandedAt = OutputsGeneration();
            }
        }
        if (window.surface != nullptr && window.output != CurrentOutputName()) {
            DestroySurface(window);
        }
        if (window.stranded) {
            if (window.strandedAt == OutputsGeneration()) continue;
            // Another output came: the one that closed the surface is the last choice.
            if (window.strandedOn == CurrentOutputName()) MoveOffOutput(window.strandedOn);
            window.stranded = false;
        }
        if (window.surface == nullptr && CurrentOutputDescribed()) ShowSurface(window);
    }
}

HWND ClientOfSurface(const wl_surface* surface) {
    for (const LayerWindow& window : windows) {
        if (surface != nullptr && window.surface == surface) return window.client;
    }
    return NULLHANDLE;
}

void HandleLayerConfigures() {
    // Windows may come and go while their procedures run: look each up again.
    for (size_t i = 0; i < windows.size(); ++i) {
        LayerWindow& window = windows[i];
        if (window.layer == nullptr || (!window.configured && !window.configurePending)) continue;
        const HWND frame = window.frame;
        int32_t width = window.configured ? window.width : window.askedWidth;
        int32_t height = window.configured ? window.height : window.askedHeight;
        bool changed = !window.configured || window.scale != SurfaceScale(window);
        if (window.configurePending) {
            window.configurePending = false;
            window.configured = true;
            zwlr_layer_surface_v1_ack_configure(window.layer, window.configureSerial);
            // A size of 0 leaves the choice to us: the size asked for.
            width = window.configureWidth > 0 ? window.configureWidth : window.askedWidth;
            height = window.configureHeight > 0 ? window.configureHeight : window.askedHeight;
            changed = changed || width != window.width || height != window.height;
        }
        // Repeated configures of the same size change nothing on the screen.
        if (changed) Redraw(frame, width, height);
    }
}

void DestroyAllLayerWindows() {
    for (LayerWindow& window : windows) DestroySurface(window);
    windows.clear();
}

bool WaylandWindowExists(HWND hwnd) { return FindLayerWindow(hwnd) != nullptr; }

PFNWP WaylandClientProc(HWND hwnd) {
    const LayerWindow* window = FindLayerWindow(hwnd);
    return window != nullptr && hwnd == window->client ? window->proc : nullptr;
}

HWND WaylandFrameOf(HWND hwnd) {
    const LayerWindow* window = FindLayerWindow(hwnd);
    return window != nullptr && hwnd == window->client ? window->frame : NULLHANDLE;
}

bool WaylandTakePaint(HWND filter, QMSG* qmsg) {
    for (const LayerWindow& window : windows) {
        const bool wanted =
            filter == NULLHANDLE || filter == window.frame || filter == window.client;
        if (wanted && CanvasReady(window) && window.client != NULLHANDLE && window.paint == 0 &&
            !RegionEmpty(window.update)) {
            *qmsg = QMSG{window.client, WM_PAINT, 0, 0, 0, POINTL{0, 0}, 0};
            return true;
        }
    }
    return false;
}

void WaylandValidate(HWND client) {
    if (LayerWindow* window = FindLayerWindow(client)) window->update = Region{};
}

HWND WaylandCreateStdWindow(ULONG flags, const char* className, const char* title, HWND* client) {
    WindowClassInfo cls{};
    if (!WaylandUp() || !FindWindowClass(className, &cls)) return NULLHANDLE;
    // A layer surface has no title and no task-list entry: the title is not shown.
    static_cast<void>(title);
    LayerWindow window;
    window.frame = nextHandle;
    window.client = nextHandle + 1;
    nextHandle += 2;
    window.proc = cls.proc;
    window.classStyle = cls.style;
    window.layerNamespace = className;
    window.border = (flags & FCF_BORDER) != 0 ? 1 : 0;
    windows.push_back(std::move(window));

    const HWND frame = nextHandle - 2;
    const HWND clientHandle = frame + 1;
    // A client that answers WM_CREATE with nonzero refuses to be created.
    if (WinSendMsg(clientHandle, WM_CREATE, 0, 0) != 0) {
        WinDestroyWindow(frame);
        return NULLHANDLE;
    }
    if (FindLayerWindow(frame) == nullptr) return NULLHANDLE;
    if (client != nullptr) *client = clientHandle;
    return frame;
}

BOOL WaylandSetWindowPos(HWND hwnd, HWND, LONG x, LONG y, LONG cx, LONG cy, ULONG flags) {
    LayerWindow* window = FindLayerWindow(hwnd);
    if (window == nullptr || hwnd != window->frame || !WaylandUp()) return FALSE;
    if ((flags & SWP_MOVE) != 0) {
        window->x = x;
        window->y = y;
    }
    if ((flags & SWP_SIZE) != 0) {
        // A shown surface takes the new size at its next configure.
        window->askedWidth = std::clamp<LONG>(cx, 0, kMaxSize);
        window->askedHeight = std::clamp<LONG>(cy, 0, kMaxSize);
        if (!window->configured) {
            window->width = window->askedWidth;
            window->height = window->askedHeight;
        }
    }
    // The top layer is above every ordinary window already: SWP_ZORDER needs nothing.
    if ((flags & SWP_SHOW) != 0 && !window->shown) {
        window->shown = true;
        ShowSurface(*window);
    } else if (window->shown && window->surface != nullptr &&
               (flags & (SWP_MOVE | SWP_SIZE)) != 0) {
        ApplyPlacement(*window);
        wl_surface_commit(window->surface);
    }
    return TRUE;
}

BOOL WaylandDestroyWindow(HWND hwnd) {
    LayerWindow* window = FindLayerWindow(hwnd);
    if (window == nullptr) return FALSE;
    StopWindowTimers(hwnd);
    if (hwnd == window->client) {
        // The frame stays, empty.
        window->client = NULLHANDLE;
        window->proc = nullptr;
        return TRUE;
    }
    if (window->client != NULLHANDLE) StopWindowTimers(window->client);
    DestroySurface(*window);
    windows.erase(windows.begin() + (window - windows.data()));
    return TRUE;
}

BOOL WaylandQueryWindowRect(HWND hwnd, RECTL* rect) {
    const LayerWindow* window = FindLayerWindow(hwnd);
    if (window == nullptr) return FALSE;
    if (hwnd == window->frame) {
        *rect = RECTL{0, 0, window->width, window->height};
    } else {
        *rect = RECTL{0, 0, ClientWidth(*window), ClientHeight(*window)};
    }
    return TRUE;
}

HPS WaylandBeginPaint(HWND hwnd, RECTL* update) {
    LayerWindow* window = FindLayerWindow(hwnd);
    if (window == nullptr || hwnd != window->client || window->paint != 0 || !WaylandUp()) {
        return 0;
    }
    window->paint = nextPaint++;
    window->paintClip = window->update;
    window->update = Region{};
    if (update != nullptr) *update = RectOfBox(*window, Bounds(window->paintClip));
    return window->paint;
}

BOOL WaylandEndPaint(HPS hps) {
    LayerWindow* window = FindPaintWindow(hps);
    if (window == nullptr) return FALSE;
    window->paint = 0;
    window->paintClip = Region{};
    if (WaylandUp()) Commit(*window);
    return TRUE;
}

BOOL WaylandFillRect(HPS hps, const RECTL* rect, LONG colour) {
    LayerWindow* window = FindPaintWindow(hps);
    const uint32_t pixel = PixelOf(colour);
    if (window == nullptr || pixel == 0 || !CanvasReady(*window) || !WaylandUp()) return FALSE;
    FillClipped(*window, window->paintClip, BoxOfRect(*window, *rect), pixel);
    return TRUE;
}

BOOL WaylandInvalidateRect(HWND hwnd, const RECTL* rect) {
    LayerWindow* window = FindLayerWindow(hwnd);
    if (window == nullptr) return FALSE;
    const HWND client = window->client;
    if (hwnd == window->frame) {
        // The whole frame: its border now, its client through WM_PAINT.
        PaintBorder(*window);
        if (client != NULLHANDLE) InvalidateClient(client, WholeClient(*window));
    } else {
        InvalidateClient(client,
                         rect != nullptr ? BoxOfRect(*window, *rect) : WholeClient(*window));
    }
    if ((window = FindLayerWindow(hwnd)) != nullptr && WaylandUp()) Commit(*window);
    return TRUE;
}
