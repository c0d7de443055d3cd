// What a desktop says about itself through RandR and the window manager's EWMH properties
// (monitors, the work area, panels' struts, the active window, window states), and the
// client messages a pager or a task bar sends to the window manager.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "x_display.h"

// A rectangle in root coordinates, y downwards.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int Right() const { return x + width; }  // exclusive
    int Bottom() const { return y + height; }
    bool Contains(const Rect& inner) const {
        return inner.x >= x && inner.y >= y && inner.Right() <= Right() &&
               inner.Bottom() <= Bottom();
    }
    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& rect);

// One RandR monitor, as the server lists it.
struct Monitor {
    std::string name;
    Rect rect;
    bool primary = false;
};

// The server's monitors in its order. False if RandR 1.5 does not answer.
bool QueryMonitors(XDisplay* display, std::vector<Monitor>* monitors);

// The primary monitor, else the first one.
bool PrimaryMonitor(XDisplay* display, Rect* rect);

// The space panels reserve at the screen's edges (_NET_WM_STRUT_PARTIAL, or the older
// _NET_WM_STRUT with the whole edge as its range). Ranges are inclusive, as EWMH has them.
struct Strut {
    uint32_t window = 0;
    uint32_t left = 0, right = 0, top = 0, bottom = 0;
    uint32_t leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
    uint32_t topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;
};

// The struts of every window up to a frame's client below the root.
std::vector<Strut> FindStruts(XDisplay* display);

// The rectangle _NET_WORKAREA gives for the current desktop. False while it is not set.
bool ReadWorkAreaProperty(XDisplay* display, Rect* area);

// The part of `monitor` that windows may use: without the panels' struts where any window
// has one, else the monitor within _NET_WORKAREA where that is set, else the whole monitor.
Rect UsableArea(XDisplay* display, const Rect& monitor);

// _NET_ACTIVE_WINDOW; 0 when it is None or not set.
uint32_t ActiveWindow(XDisplay* display);

// The root's _NET_CURRENT_DESKTOP; -1 when it is not set.
int CurrentDesktop(XDisplay* display);

// Whether the window's _NET_WM_STATE holds the state atom named.
bool HasWindowState(XDisplay* display, uint32_t window, std::string_view state);

// Client messages to the window manager, sent to the root as EWMH asks, then a round trip.
// Each says it comes from a pager (source indication 2), which window managers obey.
bool RequestClose(XDisplay* display, uint32_t window);     // _NET_CLOSE_WINDOW
bool RequestActivate(XDisplay* display, uint32_t window);  // _NET_ACTIVE_WINDOW
bool RequestMaximize(XDisplay* display, uint32_t window);  // both _NET_WM_STATE_MAXIMIZED_*
bool RequestDesktop(XDisplay* display, int desktop);       // _NET_CURRENT_DESKTOP

// Maps a dock window across the screen's bottom edge, `height` rows high, that reserves its rows
// with _NET_WM_STRUT_PARTIAL as a panel does. Its id; 0 on failure.
uint32_t MapBottomPanel(XDisplay* display, int height);
