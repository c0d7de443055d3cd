// Where a surface's coordinates fall in its buffer at a scale of 120ths, as
// the fractional-scale protocol counts it (an integer scale is a multiple of
// 120). A pure function, so that unit tests can take it without a compositor.
#pragma once

#include <cstdint>

// 120ths of the scale of a buffer drawn at an integer scale.
constexpr int32_t kScaleDenominator = 120;

// The buffer pixel at which surface coordinate `at` falls: at × scale / 120,
// rounded half away from zero as the protocol rounds a buffer's size. Every
// fill maps both its edges by this one rule, so that fills that meet in the
// surface meet in the buffer (no overlap, no gap) and each covers whole pixels;
// the surface's size maps to the buffer's size.
int32_t BufferScaleToPixels(int32_t at, int32_t scale120);
