// Turning the X events of the windows into messages and window-manager dealings.
#include "x11/x11_events.h"

#include <xcb/xcb.h>  // for xcb_poll_for_event, event structs

#include <algorithm>
#include <cstdlib>  // for free

#include "core/std_window.h"
#include "core/win_queue.h"
#include "core/window_paint.h"
#include "pm.h"
#include "x11/x11_display.h"
#include "x11/x11_keyboard.h"
#include "x11/x11_screen_area.h"
#include "x11/x11_window.h"
#include "x11/x11_window_properties.h"

static void HandleExpose(const xcb_expose_event_t* event) {
    StdWindow* window = FindX11Window(event->window);
    if (window == nullptr) return;
    X11Surface* surface = X11SurfaceOf(*window);
    if (surface == nullptr) return;
    const Box box{event->x - window->border, event->y - window->border,
                  event->x + event->width - window->border,
                  event->y + event->height - window->border};
    const Box clipped{std::max(box.x0, 0), std::max(box.y0, 0),
                      std::min(box.x1, WindowClientWidth(*window)),
                      std::min(box.y1, WindowClientHeight(*window))};
    AddToRegion(surface->exposed, clipped);
    if (event->count == 0) {
        const Region exposed = surface->exposed;
        surface->exposed = Region{};
        ExposeWindow(window->frame, exposed);
    }
}

static void HandleConfigure(const xcb_generic_event_t* generic) {
    const auto* event = reinterpret_cast<const xcb_configure_notify_event_t*>(generic);
    StdWindow* window = FindX11Window(event->window);
    if (window == nullptr) {
        HandleScreenAreaEvent(generic);  // the root window's
        return;
    }
    // The X window is never smaller than 1 by 1, even for an empty frame.
    if (event->width != std::max(window->width, 1)) window->width = event->width;
    if (event->height != std::max(window->height, 1)) window->height = event->height;
    // Only the window manager's synthetic notices carry root coordinates.
    if ((event->response_type & 0x80) == 0) return;
    X11Surface* surface = X11SurfaceOf(*window);
    if (surface == nullptr) return;
    surface->left = event->x;
    surface->top = event->y;
    // A window manager that put the window elsewhere than asked (i3 leaves room for
    // decorations the window does not have) is asked once more for the place.
    if (surface->checkPlace) {
        surface->checkPlace = false;
        if (event->x != surface->askedLeft || event->y != surface->askedTop) {
            const uint32_t place[] = {static_cast<uint32_t>(surface->askedLeft),
                                      static_cast<uint32_t>(surface->askedTop)};
            xcb_configure_window(x11.conn, surface->xid, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                                 place);
        }
    }
}

static void HandleClientMessage(const xcb_client_message_event_t* event) {
    StdWindow* window = FindX11Window(event->window);
    if (window == nullptr || event->format != 32) return;
    if (event->type == x11.atoms.wmProtocols && event->data.data32[0] == x11.atoms.wmDeleteWindow &&
        window->client != NULLHANDLE) {
        PostToQueue(window->client, WM_CLOSE, 0, 0);
    }
}

// A window destroyed by another client ends as if it had been asked to close;
// its X window is gone and is not destroyed again.
static void HandleDestroy(const xcb_destroy_notify_event_t* event) {
    StdWindow* window = FindX11Window(event->window);
    X11Surface* surface = window != nullptr ? X11SurfaceOf(*window) : nullptr;
    if (surface == nullptr) return;
    surface->destroyedByServer = true;
    if (window->client != NULLHANDLE) PostToQueue(window->client, WM_CLOSE, 0, 0);
}

static void HandleKey(const xcb_key_press_event_t* event, bool press) {
    StdWindow* window = FindX11Window(event->event);
    if (window == nullptr || window->client == NULLHANDLE) return;
    MPARAM mp1 = 0, mp2 = 0;
    X11KeyMessage(event, press, &mp1, &mp2);
    PostToQueue(window->client, WM_CHAR, mp1, mp2);
}

// A window that no window manager focuses takes the keyboard when the user clicks it, so
// that its keys work. A window manager that saw the click may answer it by putting the focus
// on a helper window of its own (icewm does, sometimes late), so the focus is taken again
// when the button goes up, and once more if such a helper takes it after that. Not through
// Xwayland: the compositor parks X's focus there whenever the user gives the keyboard to one
// of its own windows, which the window must not take back.
static void HandleButton(const xcb_button_press_event_t* event, bool press) {
    StdWindow* window = FindX11Window(event->event);
    if (window == nullptr) return;
    // The release asks at the server's present time: a window manager's focus given with a
    // later time than the release's would otherwise stand.
    const xcb_timestamp_t time = press ? event->time : XCB_CURRENT_TIME;
    X11Surface* surface = X11SurfaceOf(*window);
    if (surface == nullptr) return;
    xcb_set_input_focus(x11.conn, XCB_INPUT_FOCUS_POINTER_ROOT, surface->xid, time);
    if (press && !x11.xwayland) surface->clickedForFocus = true;
}

// True when the keyboard focus is on no window, on the root, or on a window no window manager
// manages (override-redirect): where a window manager parks the focus, never a window the
// user chose.
static bool FocusParked() {
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(x11.conn, xcb_get_input_focus(x11.conn), nullptr);
    if (focus == nullptr) return false;
    const xcb_window_t owner = focus->focus;
    free(focus);
    if (owner == XCB_NONE || owner == XCB_INPUT_FOCUS_POINTER_ROOT || owner == x11.screen->root) {
        return true;
    }
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        x11.conn, xcb_get_window_attributes(x11.conn, owner), nullptr);
    const bool parked = attributes != nullptr && attributes->override_redirect != 0;
    free(attributes);
    return parked;
}

static void HandleFocusOut(const xcb_focus_out_event_t* event) {
    ForgetX11HeldKeys();
    const StdWindow* window = FindX11Window(event->event);
    if (window == nullptr) return;
    X11Surface* surface = X11SurfaceOf(*window);
    if (surface == nullptr) return;
    if (!surface->clickedForFocus || event->mode != XCB_NOTIFY_MODE_NORMAL ||
        event->detail == XCB_NOTIFY_DETAIL_INFERIOR) {
        return;
    }
    // Only the first loss after a click is looked at: a window the user gives the focus to
    // later keeps it.
    surface->clickedForFocus = false;
    if (FocusParked()) {
        xcb_set_input_focus(x11.conn, XCB_INPUT_FOCUS_POINTER_ROOT, surface->xid, XCB_CURRENT_TIME);
    }
}

// The window manager changed one of the window's properties, or the root's.
static void HandlePropertyNotify(const xcb_generic_event_t* event) {
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    const StdWindow* window = FindX11Window(notify->window);
    if (window == nullptr) {
        HandleScreenAreaEvent(event);
    } else if (notify->atom == x11.atoms.netWmState) {
        WithdrawX11Attention(notify->window);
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

void ReadX11Events() {
    if (!X11DisplayUp()) return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(x11.conn)) {
        HandleEvent(event);
        free(event);
    }
}
