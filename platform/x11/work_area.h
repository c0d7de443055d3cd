// The part of a monitor that windows may use: the monitor less the room that panels reserve.
#pragma once

#include <cstdint>
#include <span>

// A rectangle in X root coordinates.
struct RootBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const RootBox&) const = default;
};

// Room a panel reserves along the root window's edges, as _NET_WM_STRUT_PARTIAL gives it: the
// depth from each edge, then for each edge the first and last row or column it covers.
struct Strut {
    uint32_t left = 0, right = 0, top = 0, bottom = 0;
    uint32_t leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
    uint32_t topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;
};

// The monitor less the panels' struts when there are any: a strut narrows the monitor from one
// side when the rows or columns it covers meet the monitor and its inner edge lies inside the
// monitor (so a panel on another monitor of the same root edge leaves this one alone). Without
// struts, the monitor within the window manager's work area (workArea may be null), or the
// whole monitor when the two do not meet.
RootBox WorkArea(RootBox monitor, int32_t rootWidth, int32_t rootHeight,
                 std::span<const Strut> struts, const RootBox* workArea);
