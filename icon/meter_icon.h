// The meter's icon: one drawing for the X11 window's icon and for the icon files.
#pragma once

#include <cstdint>
#include <vector>

// The largest size MeterIconPixels draws.
inline constexpr int kMaxMeterIconSize = 4096;

// The icon at size x size pixels as ARGB (alpha in the top byte), rows from the top: a vertical
// bar half the icon wide and its full height with a black border, green at the bottom, yellow
// above, red at the top and white above the bar's level, on a transparent ground. Empty for a
// size outside 1 to kMaxMeterIconSize.
std::vector<uint32_t> MeterIconPixels(int size);
