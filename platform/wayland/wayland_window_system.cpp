// The Wayland window system's entry in the core's table, and the steps taken
// after each dispatch: the listeners only gather what came, and these act on
// it from here, so that no file of the backend calls up into one that calls it.
#include "wayland/wayland_window_system.h"

#include <cstdint>

#include "core/std_window.h"
#include "pm.h"
#include "wayland/wayland_canvas.h"
#include "wayland/wayland_connection.h"
#include "wayland/wayland_display.h"
#include "wayland/wayland_keyboard_claim.h"
#include "wayland/wayland_outputs.h"
#include "wayland/wayland_window.h"

// The screen as the windows were last told of it.
struct ReportedScreen {
    uint32_t output = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const ReportedScreen&) const = default;
};

static ReportedScreen reported;

// No output while the current one is not described yet.
static ReportedScreen ScreenNow() {
    if (!WaylandOutputsCurrentDescribed()) return ReportedScreen{};
    return ReportedScreen{WaylandOutputsCurrentName(), WaylandOutputsWidth(),
                          WaylandOutputsHeight()};
}

// A new connection has told the windows nothing of its screen yet.
static bool Connect(const char** why) {
    if (!WaylandDisplayConnected()) reported = ReportedScreen{};
    return WaylandConnectionOpen(why);
}

static bool Initialize() {
    wayland.up = true;
    return true;
}

static void Terminate() {
    WaylandConnectionClose();
    reported = ReportedScreen{};
}

static LONG ScreenValue(LONG index) {
    if (wayland.display == nullptr) return 0;
    reported = ScreenNow();
    return index == SV_CXSCREEN ? WaylandOutputsWidth() : WaylandOutputsHeight();
}

// The windows are placed again when the current output is another one or its
// size changed; while there is none they wait for one.
static void FollowScreen() {
    const ReportedScreen now = ScreenNow();
    if (now.output == 0 || now == reported) return;
    reported = now;
    PostToEveryWindowClient(WM_SYSVALUECHANGED, MPFROMLONG(now.width), MPFROMLONG(now.height));
}

// Reads what the socket holds without blocking, then handles it.
static void ReadEvents() {
    if (!WaylandConnectionDispatch()) return;
    WaylandKeyboardClaimSettle();
    WaylandWindowFollowOutputs();
    FollowScreen();
    WaylandWindowHandleConfigures();
}

const WindowSystem kWaylandWindowSystem = {
    .connect = Connect,
    .initialize = Initialize,
    .terminate = Terminate,
    .screenValue = ScreenValue,
    .alive = WaylandDisplayUp,
    .pollFd = WaylandConnectionFd,
    .flush = WaylandConnectionFlush,
    .readEvents = ReadEvents,
    .createSurface = WaylandWindowCreate,
    .placeSurface = WaylandWindowPlace,
    .destroySurface = WaylandWindowDestroy,
    .drawable = WaylandCanvasDrawable,
    .fillBoxes = WaylandCanvasFillBoxes,
    .paintBorder = WaylandCanvasPaintBorder,
    .present = WaylandCanvasPresent,
};
