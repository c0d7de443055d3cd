// Window classes and standard windows: creating, placing, showing, destroying,
// and turning the X events of their windows into messages.
#include <xcb/xcb.h>  // for xcb_create_window, xcb_configure_window, event structs

#include <algorithm>
#include <cstdlib>  // for free
#include <vector>

#include "core/message_queue.h"
#include "core/timers.h"
#include "pm.h"
#include "x11/x11_display.h"
#include "x11/x11_keyboard.h"
#include "x11/x11_screen_area.h"
#include "x11/x11_window.h"
#include "x11/x11_window_properties.h"
#include "x11/x11_window_system.h"

// X keeps positions in 16 bits and sizes below 32768 keep position + size in range.
static constexpr int32_t kMinCoordinate = -32768;
static constexpr int32_t kMaxCoordinate = 32767;
static constexpr int32_t kMaxSize = 32767;

static constexpr uint32_t kWindowEvents =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS |
    XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_BUTTON_PRESS |
    XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_PROPERTY_CHANGE;

static std::vector<StdWindow> windows;
static HWND nextHandle = 0x10000;  // frames take even handles, their clients the next odd one

static StdWindow* FindByXid(xcb_window_t xid) {
    for (StdWindow& window : windows) {
        if (window.xid == xid) return &window;
    }
    return nullptr;
}

static int32_t Clamp(int64_t value, int32_t low, int32_t high) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}

// Fits one axis of a frame, [start, start + size) in X root coordinates, into
// what X can hold. A frame longer than X allows keeps the part that lies
// within [-16384, 16383), which holds any screen, so the screen still shows
// what it would of the whole frame; a frame wholly outside that range is off
// the screen either way and keeps its clamped position.
static void FitAxis(int64_t start, int64_t size, int32_t* fittedStart, int32_t* fittedSize) {
    constexpr int64_t kKeptLow = -16384;
    constexpr int64_t kKeptHigh = kKeptLow + kMaxSize;
    const int64_t keptStart = std::max(start, kKeptLow);
    const int64_t keptEnd = std::min(start + size, kKeptHigh);
    if (size > kMaxSize && keptEnd > keptStart) {
        start = keptStart;
        size = keptEnd - keptStart;
    }
    *fittedStart = Clamp(start, kMinCoordinate, kMaxCoordinate);
    *fittedSize = Clamp(size, 0, kMaxSize);
}

static void HandleExpose(const xcb_expose_event_t* event) {
    StdWindow* window = FindByXid(event->window);
    if (window == nullptr) return;
    const Box box{event->x - window->border, event->y - window->border,
                  event->x + event->width - window->border,
                  event->y + event->height - window->border};
    const Box clipped{std::max(box.x0, 0), std::max(box.y0, 0),
                      std::min(box.x1, ClientWidth(*window)),
                      std::min(box.y1, ClientHeight(*window))};
    AddToRegion(window->exposed, clipped);
    if (event->count == 0) ExposeWindow(window->frame);
}

static void HandleConfigure(const xcb_generic_event_t* generic) {
    const auto* event = reinterpret_cast<const xcb_configure_notify_event_t*>(generic);
    StdWindow* window = FindByXid(event->window);
    if (window == nullptr) {
        HandleScreenAreaEvent(generic);  // the root window's
        return;
    }
    // The X window is never smaller than 1 by 1, even for an empty frame.
    if (event->width != std::max(window->width, 1)) window->width = event->width;
    if (event->height != std::max(window->height, 1)) window->height = event->height;
    // Only the window manager's synthetic notices carry root coordinates.
    if ((event->response_type & 0x80) == 0) return;
    window->left = event->x;
    window->top = event->y;
    // A window manager that put the window elsewhere than asked (i3 leaves room for
    // decorations the window does not have) is asked once more for the place.
    if (window->checkPlace) {
        window->checkPlace = false;
        if (event->x != window->askedLeft || event->y != window->askedTop) {
            const uint32_t place[] = {static_cast<uint32_t>(window->askedLeft),
                                      static_cast<uint32_t>(window->askedTop)};
            xcb_configure_window(display.conn, window->xid,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        }
    }
}

static void HandleClientMessage(const xcb_client_message_event_t* event) {
    StdWindow* window = FindByXid(event->window);
    if (window == nullptr || event->format != 32) return;
    if (event->type == display.atoms.wmProtocols &&
        event->data.data32[0] == display.atoms.wmDeleteWindow && window->client != NULLHANDLE) {
        PostToQueue(window->client, WM_CLOSE, 0, 0);
    }
}

// A window destroyed by another client ends as if it had been asked to close;
// its X window is gone and is not destroyed again.
static void HandleDestroy(const xcb_destroy_notify_event_t* event) {
    StdWindow* window = FindByXid(event->window);
    if (window == nullptr) return;
    window->destroyedByServer = true;
    if (window->client != NULLHANDLE) PostToQueue(window->client, WM_CLOSE, 0, 0);
}

static void HandleKey(const xcb_key_press_event_t* event, bool press) {
    StdWindow* window = FindByXid(event->event);
    if (window == nullptr || window->client == NULLHANDLE) return;
    MPARAM mp1 = 0, mp2 = 0;
    KeyMessage(event, press, &mp1, &mp2);
    PostToQueue(window->client, WM_CHAR, mp1, mp2);
}

// A window that no window manager focuses takes the keyboard when the user clicks it, so
// that its keys work. A window manager that saw the click may answer it by putting the focus
// on a helper window of its own (icewm does, sometimes late), so the focus is taken again
// when the button goes up, and once more if such a helper takes it after that. Not through
// Xwayland: the compositor parks X's focus there whenever the user gives the keyboard to one
// of its own windows, which the window must not take back.
static void HandleButton(const xcb_button_press_event_t* event, bool press) {
    StdWindow* window = FindByXid(event->event);
    if (window == nullptr) return;
    // The release asks at the server's present time: a window manager's focus given with a
    // later time than the release's would otherwise stand.
    const xcb_timestamp_t time = press ? event->time : XCB_CURRENT_TIME;
    xcb_set_input_focus(display.conn, XCB_INPUT_FOCUS_POINTER_ROOT, window->xid, time);
    if (press && !display.xwayland) window->clickedForFocus = true;
}

// True when the keyboard focus is on no window, on the root, or on a window no window manager
// manages (override-redirect): where a window manager parks the focus, never a window the
// user chose.
static bool FocusParked() {
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(display.conn, xcb_get_input_focus(display.conn), nullptr);
    if (focus == nullptr) return false;
    const xcb_window_t owner = focus->focus;
    free(focus);
    if (owner == XCB_NONE || owner == XCB_INPUT_FOCUS_POINTER_ROOT ||
        owner == display.screen->root) {
        return true;
    }
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        display.conn, xcb_get_window_attributes(display.conn, owner), nullptr);
    const bool parked = attributes != nullptr && attributes->override_redirect != 0;
    free(attributes);
    return parked;
}

static void HandleFocusOut(const xcb_focus_out_event_t* event) {
    ForgetHeldKeys();
    StdWindow* window = FindByXid(event->event);
    if (window == nullptr || !window->clickedForFocus || event->mode != XCB_NOTIFY_MODE_NORMAL ||
        event->detail == XCB_NOTIFY_DETAIL_INFERIOR) {
        return;
    }
    // Only the first loss after a click is looked at: a window the user gives the focus to
    // later keeps it.
    window->clickedForFocus = false;
    if (FocusParked()) {
        xcb_set_input_focus(display.conn, XCB_INPUT_FOCUS_POINTER_ROOT, window->xid,
                            XCB_CURRENT_TIME);
    }
}

// The window manager changed one of the window's properties, or the root's.
static void HandlePropertyNotify(const xcb_generic_event_t* event) {
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    const StdWindow* window = FindByXid(notify->window);
    if (window == nullptr) {
        HandleScreenAreaEvent(event);
    } else if (notify->atom == display.atoms.netWmState) {
        WithdrawAttention(window->xid);
    }
}

// X protocol errors arrive as events of type 0 and are dropped.
static void HandleEvent(const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7F) {
        case XCB_EXPOSE:
            HandleExpose(reinterpret_cast<const xcb_expose_event_t*>(event));
            break;
        case XCB_CONFIGURE_NOTIFY:
            HandleConfigure(event);
            break;
        case XCB_CLIENT_MESSAGE:
            HandleClientMessage(reinterpret_cast<const xcb_client_message_event_t*>(event));
            break;
        case XCB_DESTROY_NOTIFY:
            HandleDestroy(reinterpret_cast<const xcb_destroy_notify_event_t*>(event));
            break;
        case XCB_KEY_PRESS:
            HandleKey(reinterpret_cast<const xcb_key_press_event_t*>(event), true);
            break;
        case XCB_KEY_RELEASE:
            HandleKey(reinterpret_cast<const xcb_key_press_event_t*>(event), false);
            break;
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
            HandleButton(reinterpret_cast<const xcb_button_press_event_t*>(event),
                         (event->response_type & 0x7F) == XCB_BUTTON_PRESS);
            break;
        case XCB_PROPERTY_NOTIFY:
            HandlePropertyNotify(event);
            break;
        case XCB_FOCUS_OUT:
            HandleFocusOut(reinterpret_cast<const xcb_focus_out_event_t*>(event));
            break;
        default:
            if (!HandleScreenAreaEvent(event)) HandleKeyboardEvent(event);
            break;
    }
}

StdWindow* FindWindow(HWND hwnd) {
    if (hwnd == NULLHANDLE) return nullptr;
    for (StdWindow& window : windows) {
        if (window.frame == hwnd || window.client == hwnd) return &window;
    }
    return nullptr;
}

StdWindow* FindPaintWindow(HPS hps) {
    if (hps == 0) return nullptr;
    for (StdWindow& window : windows) {
        if (window.paint == hps) return &window;
    }
    return nullptr;
}

StdWindow* FindWindowToPaint(HWND filter) {
    for (StdWindow& window : windows) {
        const bool wanted =
            filter == NULLHANDLE || filter == window.frame || filter == window.client;
        if (wanted && window.shown && window.client != NULLHANDLE && window.paint == 0 &&
            !RegionEmpty(window.update)) {
            return &window;
        }
    }
    return nullptr;
}

int32_t ClientWidth(const StdWindow& window) {
    return std::max(window.width - 2 * window.border, 0);
}

int32_t ClientHeight(const StdWindow& window) {
    return std::max(window.height - 2 * window.border, 0);
}

void ReadWindowEvents() {
    if (!DisplayUp()) return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(display.conn)) {
        HandleEvent(event);
        free(event);
    }
}

void PostToEveryClient(ULONG msg, MPARAM mp1, MPARAM mp2) {
    for (const StdWindow& window : windows) {
        if (window.client != NULLHANDLE) PostToQueue(window.client, msg, mp1, mp2);
    }
}

void DestroyAllWindows() {
    if (DisplayUp()) {
        for (const StdWindow& window : windows) {
            if (!window.destroyedByServer) xcb_destroy_window(display.conn, window.xid);
        }
    }
    windows.clear();
}

HWND X11CreateStdWindow(ULONG flags, const char* className, const char* title, HWND* client) {
    WindowClassInfo cls{};
    if (!DisplayUp() || !FindWindowClass(className, &cls)) return NULLHANDLE;

    StdWindow window;
    window.frame = nextHandle;
    window.client = nextHandle + 1;
    nextHandle += 2;
    window.xid = xcb_generate_id(display.conn);
    window.proc = cls.proc;
    window.classStyle = cls.style;
    window.border = (flags & FCF_BORDER) != 0 ? 1 : 0;
    // No background: the frame erases and the client paints, so exposures do not flash. Under
    // weston the window is left unmanaged, since a managed one gets the focus as it maps.
    const uint32_t unmanaged = WindowManagerIsWeston() ? 1 : 0;
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, unmanaged, kWindowEvents};
    xcb_create_window(display.conn, XCB_COPY_FROM_PARENT, window.xid, display.screen->root, 0, 0, 1,
                      1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, display.screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    SetWindowProperties(window.xid, className, title, (flags & FCF_TASKLIST) != 0);
    windows.push_back(window);

    const HWND frame = window.frame;
    const HWND clientHandle = window.client;
    // A client that answers WM_CREATE with nonzero refuses to be created.
    if (WinSendMsg(clientHandle, WM_CREATE, 0, 0) != 0) {
        WinDestroyWindow(frame);
        return NULLHANDLE;
    }
    if (FindWindow(frame) == nullptr) return NULLHANDLE;
    if (client != nullptr) *client = clientHandle;
    return frame;
}

BOOL X11SetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags) {
    StdWindow* window = FindWindow(hwnd);
    if (window == nullptr || hwnd != window->frame || !DisplayUp()) return FALSE;
    const bool sizing = (flags & SWP_SIZE) != 0;
    const int64_t width = sizing ? cx : window->width;
    const int64_t height = sizing ? cy : window->height;
    int64_t left = window->left;
    int64_t top = window->top;
    if ((flags & SWP_MOVE) != 0) {
        // The platform's x and y are the bottom left corner counted from the bottom left of
        // the screen that placement measures, y upwards.
        const RootBox& area = display.area;
        left = int64_t{area.x} + x;
        top = int64_t{area.y} + area.height - y - height;
    } else if (sizing) {
        // A new height keeps the bottom edge where it was.
        top = int64_t{window->top} + window->height - height;
    }
    if ((flags & (SWP_MOVE | SWP_SIZE)) != 0) {
        FitAxis(left, width, &window->left, &window->width);
        FitAxis(top, height, &window->top, &window->height);
    }
    uint32_t values[5];
    uint16_t mask = 0;
    size_t count = 0;
    if ((flags & (SWP_MOVE | SWP_SIZE)) != 0) {
        mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
        values[count++] = static_cast<uint32_t>(window->left);
        values[count++] = static_cast<uint32_t>(window->top);
        SetSizeHints(*window);
        window->askedLeft = window->left;
        window->askedTop = window->top;
        window->checkPlace = true;
    }
    if ((flags & SWP_SIZE) != 0) {
        mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
        values[count++] = static_cast<uint32_t>(std::max(window->width, 1));
        values[count++] = static_cast<uint32_t>(std::max(window->height, 1));
    }
    if ((flags & SWP_ZORDER) != 0 && behind == HWND_TOP) {
        mask |= XCB_CONFIG_WINDOW_STACK_MODE;
        values[count++] = XCB_STACK_MODE_ABOVE;
    }
    if (mask != 0) xcb_configure_window(display.conn, window->xid, mask, values);
    if ((flags & SWP_SHOW) != 0 && !window->shown) {
        window->shown = true;
        xcb_map_window(display.conn, window->xid);
    }
    return TRUE;
}

BOOL X11DestroyWindow(HWND hwnd) {
    StdWindow* window = FindWindow(hwnd);
    if (window == nullptr) return FALSE;
    StopWindowTimers(hwnd);
    if (hwnd == window->client) {
        // The frame stays, empty.
        window->client = NULLHANDLE;
        window->proc = nullptr;
        return TRUE;
    }
    if (window->client != NULLHANDLE) StopWindowTimers(window->client);
    if (DisplayUp() && !window->destroyedByServer) xcb_destroy_window(display.conn, window->xid);
    windows.erase(windows.begin() + (window - windows.data()));
    return TRUE;
}

BOOL X11QueryWindowRect(HWND hwnd, RECTL* rect) {
    const StdWindow* window = FindWindow(hwnd);
    if (window == nullptr) return FALSE;
    if (hwnd == window->frame) {
        *rect = RECTL{0, 0, window->width, window->height};
    } else {
        *rect = RECTL{0, 0, ClientWidth(*window), ClientHeight(*window)};
    }
    return TRUE;
}
