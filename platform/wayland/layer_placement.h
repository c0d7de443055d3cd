// Where a layer surface goes: a frame's place on the output, as the output
// edges it keeps to and its distances from them.
#pragma once

#include <cstdint>

// The layer shell's anchor bits.
constexpr uint32_t kAnchorTop = 1;
constexpr uint32_t kAnchorBottom = 2;
constexpr uint32_t kAnchorLeft = 4;
constexpr uint32_t kAnchorRight = 8;

// Two anchored edges and their margins; the margins of the other edges are 0.
struct LayerPlacement {
    uint32_t anchor;
    int32_t top, right, bottom, left;
};

// A frame of width by height whose bottom left corner is at x, y (origin at
// the output's bottom left, y up) on an output of outputWidth by outputHeight,
// anchored to the nearest corner, so that it keeps that corner when the output
// changes size. The frame may lie partly or wholly off the output; margins
// beyond the 32-bit range stop at its ends.
LayerPlacement LayerPlacementOnOutput(int32_t x, int32_t y, int32_t width, int32_t height,
                                      int32_t outputWidth, int32_t outputHeight);
