// The windows' icon: a small meter, drawn here.
#pragma once

#include <cstdint>
#include <vector>

// _NET_WM_ICON's value: for each size, its width, its height, then its pixels as ARGB, rows
// from the top. A vertical bar with a black border, green at the bottom, yellow above, red at
// the top, on a transparent ground.
std::vector<uint32_t> MeterIcons();
