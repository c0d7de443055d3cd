// The connection to the X server: connecting, the screen's size, disconnecting.
#include "x11/x11_display.h"

#include <xcb/xcb.h>  // for xcb_connect, xcb_intern_atom, xcb_create_gc

#include <algorithm>  // for std::max
#include <cstdio>     // for snprintf
#include <cstdlib>    // for free, getenv
#include <cstring>
#include <iterator>  // for std::size

#include "pm.h"
#include "x11/x11_keyboard.h"
#include "x11/x11_screen_area.h"
#include "x11/x11_xwayland_server.h"

X11Display x11;

static xcb_screen_t* ScreenOf(xcb_connection_t* conn, int number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
        if (i == number) return it.data;
    }
    return nullptr;
}

// Opens a connection to the display named by DISPLAY and finds the screen it
// names; nullptr with *why saying which is missing.
static xcb_connection_t* Connect(xcb_screen_t** screen, const char** why) {
    int number = 0;
    xcb_connection_t* conn = xcb_connect(nullptr, &number);
    const int error = xcb_connection_has_error(conn);
    *screen = error == 0 ? ScreenOf(conn, number) : nullptr;
    if (*screen != nullptr) return conn;
    xcb_disconnect(conn);
    if (error != 0 && error != XCB_CONN_CLOSED_INVALID_SCREEN) {
        *why = "no X server answers at DISPLAY";
        return nullptr;
    }
    // The server answered: what is missing is the screen DISPLAY names.
    static char missingScreen[64];
    std::snprintf(missingScreen, sizeof missingScreen, "the X server at DISPLAY has no screen %d",
                  number);
    *why = missingScreen;
    return nullptr;
}

static void InternAtoms(xcb_connection_t* conn, X11Atoms& atoms) {
    struct Wanted {
        const char* name;
        xcb_atom_t* atom;
    };
    const Wanted wanted[] = {
        {"WM_PROTOCOLS", &atoms.wmProtocols},
        {"WM_DELETE_WINDOW", &atoms.wmDeleteWindow},
        {"_NET_WM_NAME", &atoms.netWmName},
        {"UTF8_STRING", &atoms.utf8String},
        {"_MOTIF_WM_HINTS", &atoms.motifWmHints},
        {"_NET_WM_USER_TIME", &atoms.netWmUserTime},
        {"_NET_WM_STATE", &atoms.netWmState},
        {"_NET_WM_STATE_SKIP_TASKBAR", &atoms.netWmStateSkipTaskbar},
        {"_NET_WM_STATE_ABOVE", &atoms.netWmStateAbove},
        {"_NET_WM_STATE_STICKY", &atoms.netWmStateSticky},
        {"_NET_WM_STATE_DEMANDS_ATTENTION", &atoms.netWmStateDemandsAttention},
        {"_NET_WM_DESKTOP", &atoms.netWmDesktop},
        {"_NET_WM_PID", &atoms.netWmPid},
        {"_NET_WM_ICON", &atoms.netWmIcon},
        {"_NET_CLIENT_LIST", &atoms.netClientList},
        {"_NET_CURRENT_DESKTOP", &atoms.netCurrentDesktop},
        {"_NET_WORKAREA", &atoms.netWorkarea},
        {"_NET_WM_STRUT", &atoms.netWmStrut},
        {"_NET_WM_STRUT_PARTIAL", &atoms.netWmStrutPartial},
        {"_NET_SUPPORTING_WM_CHECK", &atoms.netSupportingWmCheck},
    };
    constexpr size_t kAtomCount = std::size(wanted);
    xcb_intern_atom_cookie_t cookies[kAtomCount];
    for (size_t i = 0; i < kAtomCount; ++i) {
        cookies[i] = xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(wanted[i].name)),
                                     wanted[i].name);
    }
    for (size_t i = 0; i < kAtomCount; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(conn, cookies[i], nullptr);
        *wanted[i].atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(reply);
    }
}

// One of a palette colour's 8-bit channels (shift 16, 8 or 0) as X's 16 bits.
static uint16_t Channel16(uint32_t rgb, int shift) {
    return static_cast<uint16_t>(((rgb >> shift) & 0xFFu) * 0x101u);
}

// Pixel values of the fill colours in the default colormap; white and black
// (the background and the border) are the screen's own.
static void CreateContexts(xcb_connection_t* conn, const xcb_screen_t* screen, xcb_gcontext_t* gc) {
    const ColourSlot allocated[] = {kSlotRed, kSlotGreen, kSlotYellow};
    uint32_t pixel[kSlots] = {};
    pixel[kSlotBackground] = screen->white_pixel;
    pixel[kSlotBorder] = screen->black_pixel;
    xcb_alloc_color_cookie_t cookies[std::size(allocated)];
    for (size_t i = 0; i < std::size(allocated); ++i) {
        const uint32_t rgb = kPaletteRgb[allocated[i]];
        cookies[i] = xcb_alloc_color(conn, screen->default_colormap, Channel16(rgb, 16),
                                     Channel16(rgb, 8), Channel16(rgb, 0));
    }
    for (size_t i = 0; i < std::size(allocated); ++i) {
        xcb_alloc_color_reply_t* reply = xcb_alloc_color_reply(conn, cookies[i], nullptr);
        pixel[allocated[i]] = reply != nullptr ? reply->pixel : screen->black_pixel;
        free(reply);
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        gc[slot] = xcb_generate_id(conn);
        const uint32_t values[] = {pixel[slot], 0};
        xcb_create_gc(conn, gc[slot], screen->root, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                      values);
    }
}

xcb_get_property_cookie_t AskX11Property32(xcb_window_t window, xcb_atom_t property,
                                           uint32_t length) {
    return xcb_get_property(x11.conn, 0, window, property, XCB_ATOM_ANY, 0, length);
}

std::vector<uint32_t> X11PropertyValues32(xcb_get_property_cookie_t cookie) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(x11.conn, cookie, nullptr);
    std::vector<uint32_t> values;
    if (reply != nullptr && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        values.assign(data, data + std::max(count, 0));
    }
    free(reply);
    return values;
}

bool X11DisplayUp() { return x11.hab != NULLHANDLE && xcb_connection_has_error(x11.conn) == 0; }

xcb_gcontext_t X11FillContext(LONG colour) {
    const ColourSlot slot = PaletteSlot(colour);
    return slot < kSlots ? x11.gc[slot] : 0;
}

// A connection that answered a system-value query before WinInitialize is
// kept for it: a server whose last client goes away resets, and a connection
// opened while it resets is refused.
bool X11Connect(const char** why) {
    if (x11.conn != nullptr && xcb_connection_has_error(x11.conn) == 0) return true;
    if (x11.conn != nullptr) xcb_disconnect(x11.conn);
    x11 = X11Display{};
    if (std::getenv("DISPLAY") == nullptr) {
        *why = "DISPLAY is not set";
        return false;
    }
    x11.conn = Connect(&x11.screen, why);
    if (x11.conn == nullptr) return false;
    InternAtoms(x11.conn, x11.atoms);
    MeasureScreenAreaFirst();
    x11.xwayland = ServerIsXwayland();
    return true;
}

bool X11Initialize() {
    WatchScreenArea();
    CreateContexts(x11.conn, x11.screen, x11.gc);
    SetUpKeyboard(x11.conn);
    x11.hab = kAnchorBlock;
    return true;
}

void X11Terminate() {
    TearDownKeyboard();
    if (x11.conn != nullptr) xcb_disconnect(x11.conn);
    x11 = X11Display{};
}

// The work area of the primary monitor (x11/x11_screen_area.cpp).
LONG X11ScreenValue(LONG index) {
    if (x11.screen == nullptr) return 0;
    return index == SV_CXSCREEN ? x11.area.width : x11.area.height;
}
