// The windows' icon: the meter's icon (icon/meter_icon.h) at a few sizes.
#pragma once

#include <cstdint>
#include <vector>

// _NET_WM_ICON's value: for each size (16, 32 and 48), its width, its height, then its pixels
// as ARGB, rows from the top.
std::vector<uint32_t> MeterIcons();
