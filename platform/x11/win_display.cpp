// The anchor block: connecting to the X server, system values, disconnecting.
#include <xcb/xcb.h>  // for xcb_connect, xcb_intern_atom, xcb_create_gc

#include <cstdlib>  // for free
#include <cstring>

#include "core/hook_service.h"
#include "pm.h"
#include "x11/x11_display.h"
#include "x11/x11_keyboard.h"
#include "x11/x11_queue.h"
#include "x11/x11_timer.h"
#include "x11/x11_window.h"

// The handle of the process's one anchor block.
static constexpr HAB kAnchorBlock = 0xAB01;

X11Display display;

// The connection that answered a system-value query before WinInitialize,
// kept for WinInitialize: a server whose last client goes away resets, and a
// connection opened while it resets is refused.
struct EarlyConnection {
    xcb_connection_t* conn = nullptr;
    xcb_screen_t* screen = nullptr;
};

static EarlyConnection early;

static xcb_screen_t* ScreenOf(xcb_connection_t* conn, int number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
        if (i == number) return it.data;
    }
    return nullptr;
}

// Opens a connection to the display named by DISPLAY; nullptr when none answers.
static xcb_connection_t* Connect(xcb_screen_t** screen) {
    int number = 0;
    xcb_connection_t* conn = xcb_connect(nullptr, &number);
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        return nullptr;
    }
    *screen = ScreenOf(conn, number);
    if (*screen == nullptr) {
        xcb_disconnect(conn);
        return nullptr;
    }
    return conn;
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
    };
    constexpr size_t count = sizeof wanted / sizeof wanted[0];
    xcb_intern_atom_cookie_t cookies[count];
    for (size_t i = 0; i < count; ++i) {
        cookies[i] = xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(wanted[i].name)),
                                     wanted[i].name);
    }
    for (size_t i = 0; i < count; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(conn, cookies[i], nullptr);
        *wanted[i].atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(reply);
    }
}

// Pixel values of the fill colours in the default colormap; white and black
// are the screen's own.
static void CreateContexts(xcb_connection_t* conn, const xcb_screen_t* screen, xcb_gcontext_t* gc) {
    struct Rgb {
        ColourSlot slot;
        uint16_t red, green, blue;
    };
    const Rgb colours[] = {
        {kSlotRed, 0xFFFF, 0, 0},
        {kSlotGreen, 0, 0xFFFF, 0},
        {kSlotYellow, 0xFFFF, 0xFFFF, 0},
    };
    uint32_t pixel[kSlots] = {};
    pixel[kSlotBackground] = screen->white_pixel;
    pixel[kSlotBorder] = screen->black_pixel;
    xcb_alloc_color_cookie_t cookies[3];
    for (size_t i = 0; i < 3; ++i) {
        cookies[i] = xcb_alloc_color(conn, screen->default_colormap, colours[i].red,
                                     colours[i].green, colours[i].blue);
    }
    for (size_t i = 0; i < 3; ++i) {
        xcb_alloc_color_reply_t* reply = xcb_alloc_color_reply(conn, cookies[i], nullptr);
        pixel[colours[i].slot] = reply != nullptr ? reply->pixel : screen->black_pixel;
        free(reply);
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        gc[slot] = xcb_generate_id(conn);
        const uint32_t values[] = {pixel[slot], 0};
        xcb_create_gc(conn, gc[slot], screen->root, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                      values);
    }
}

bool DisplayUp() {
    return display.hab != NULLHANDLE && xcb_connection_has_error(display.conn) == 0;
}

bool IsAnchorBlock(HAB hab) { return hab != NULLHANDLE && hab == display.hab; }

xcb_gcontext_t FillContext(LONG colour) {
    switch (colour) {
        case CLR_BACKGROUND:
            return display.gc[kSlotBackground];
        case CLR_RED:
            return display.gc[kSlotRed];
        case CLR_GREEN:
            return display.gc[kSlotGreen];
        case CLR_YELLOW:
            return display.gc[kSlotYellow];
        default:
            return 0;
    }
}

extern "C" {

HAB WinInitialize(ULONG) {
    if (display.hab != NULLHANDLE) return NULLHANDLE;
    xcb_connection_t* conn = early.conn;
    xcb_screen_t* screen = early.screen;
    early = EarlyConnection{};
    if (conn != nullptr && xcb_connection_has_error(conn) != 0) {
        xcb_disconnect(conn);
        conn = nullptr;
    }
    if (conn == nullptr) conn = Connect(&screen);
    if (conn == nullptr) return NULLHANDLE;
    display.conn = conn;
    display.screen = screen;
    InternAtoms(conn, display.atoms);
    CreateContexts(conn, screen, display.gc);
    SetUpKeyboard(conn);
    display.hab = kAnchorBlock;
    return display.hab;
}

BOOL WinTerminate(HAB hab) {
    if (!IsAnchorBlock(hab)) return FALSE;
    ReleaseAllHooks();
    DestroyAllWindows();
    StopAllTimers();
    DropQueue();
    TearDownKeyboard();
    xcb_disconnect(display.conn);
    display = X11Display{};
    return TRUE;
}

LONG WinQuerySysValue(HWND desktop, LONG index) {
    if (desktop != HWND_DESKTOP || (index != SV_CXSCREEN && index != SV_CYSCREEN)) return 0;
    const xcb_screen_t* screen = display.screen;
    if (screen == nullptr) {
        if (early.conn == nullptr) early.conn = Connect(&early.screen);
        screen = early.screen;
    }
    if (screen == nullptr) return 0;
    return index == SV_CXSCREEN ? screen->width_in_pixels : screen->height_in_pixels;
}

}  // extern "C"
