// The windows' icon: the meter's icon at the sizes task lists and switchers ask for most.
#include "x11/x11_window_icon.h"

#include <array>

#include "meter_icon.h"

std::vector<uint32_t> MeterIcons() {
    std::vector<uint32_t> icons;
    for (const int size : std::array{16, 32, 48}) {
        icons.push_back(static_cast<uint32_t>(size));
        icons.push_back(static_cast<uint32_t>(size));
        const std::vector<uint32_t> pixels = MeterIconPixels(size);
        icons.insert(icons.end(), pixels.begin(), pixels.end());
    }
    return icons;
}
