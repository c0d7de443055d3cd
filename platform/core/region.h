// Update regions of windows: a few boxes in a window's top-left coordinates.
#pragma once

#include <cstdint>

// A rectangle with its origin at the top left: right and bottom exclusive.
struct Box {
    int32_t x0, y0, x1, y1;
};

// An update region: a few boxes that may overlap (every fill is solid, so
// painting an overlap twice does no harm); past kMaxBoxes it becomes their bounds.
constexpr int kMaxBoxes = 8;
struct Region {
    Box boxes[kMaxBoxes];
    int count = 0;
};

bool RegionBoxEmpty(const Box& box);
Box RegionBoxIntersection(const Box& a, const Box& b);
bool RegionEmpty(const Region& region);
void AddToRegion(Region& region, Box box);
// The smallest box holding the whole region; empty for an empty region.
Box RegionBounds(const Region& region);
