// The process's connection to the X server and what is cached about it.
#pragma once

#include <xcb/xcb.h>  // for xcb_connection_t, xcb_window_t, xcb_atom_t, xcb_gcontext_t

#include <cstdint>
#include <vector>

#include "core/palette.h"
#include "core/window_system.h"
#include "pm.h"
#include "x11/work_area.h"

// Atoms the windows and the screen's measure use, interned once at connecting.
struct X11Atoms {
    xcb_atom_t wmProtocols = 0;
    xcb_atom_t wmDeleteWindow = 0;
    xcb_atom_t netWmName = 0;
    xcb_atom_t utf8String = 0;
    xcb_atom_t motifWmHints = 0;
    xcb_atom_t netWmUserTime = 0;
    xcb_atom_t netWmState = 0;
    xcb_atom_t netWmStateSkipTaskbar = 0;
    xcb_atom_t netWmStateAbove = 0;
    xcb_atom_t netWmStateSticky = 0;
    xcb_atom_t netWmStateDemandsAttention = 0;
    xcb_atom_t netWmDesktop = 0;
    xcb_atom_t netWmPid = 0;
    xcb_atom_t netWmIcon = 0;
    xcb_atom_t netClientList = 0;
    xcb_atom_t netCurrentDesktop = 0;
    xcb_atom_t netWorkarea = 0;
    xcb_atom_t netWmStrut = 0;
    xcb_atom_t netWmStrutPartial = 0;
    xcb_atom_t netSupportingWmCheck = 0;
};

// The anchor block: one connection for the process's one window-system thread.
struct X11Display {
    xcb_connection_t* conn = nullptr;
    xcb_screen_t* screen = nullptr;  // the default screen, owned by the connection
    HAB hab = NULLHANDLE;            // nonzero between WinInitialize and WinTerminate
    X11Atoms atoms;
    RootBox area;                    // the screen that placement measures, in root coordinates
    uint8_t randrFirstEvent = 0;     // RandR's first event number; 0 without RandR 1.5
    xcb_gcontext_t gc[kSlots] = {};  // one solid-fill graphics context per colour
    bool xwayland = false;           // the server is a Wayland compositor's Xwayland
};

extern X11Display x11;

// True while the anchor block exists and its connection is alive.
bool X11DisplayUp();

// The connection's entries in the window system's table.
bool X11Connect(const char** why);
bool X11Initialize();
void X11Terminate();
LONG X11ScreenValue(LONG index);

// A property of 32-bit values (CARDINAL, WINDOW, ATOM), at most `length` of them: asked for
// apart from its answer, so that several can be asked at once. The values are empty when the
// property is unset or not of 32-bit values.
xcb_get_property_cookie_t AskX11Property32(xcb_window_t window, xcb_atom_t property,
                                           uint32_t length);
std::vector<uint32_t> X11PropertyValues32(xcb_get_property_cookie_t cookie);

// The graphics context of a platform colour index, or 0 for an unknown one.
xcb_gcontext_t X11FillContext(LONG colour);
