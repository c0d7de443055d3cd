// The meter's icon: a small meter in the three colours of the bar.
#include "meter_icon.h"

#include <cstddef>

static constexpr uint32_t kClear = 0x00000000;
static constexpr uint32_t kBlack = 0xFF000000;
static constexpr uint32_t kWhite = 0xFFFFFFFF;
static constexpr uint32_t kGreen = 0xFF00FF00;
static constexpr uint32_t kYellow = 0xFFFFFF00;
static constexpr uint32_t kRed = 0xFFFF0000;

// The colour of a pixel inside the border, by its height from the bottom: the bar fills seven
// eighths, in the bands the meter uses by default (green to half, yellow to five sixths).
static uint32_t BarColour(int fromBottom, int inside) {
    if (fromBottom * 8 >= inside * 7) return kWhite;
    if (fromBottom * 2 < inside) return kGreen;
    if (fromBottom * 6 < inside * 5) return kYellow;
    return kRed;
}

std::vector<uint32_t> MeterIconPixels(int size) {
    if (size < 1 || size > kMaxMeterIconSize) return {};
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(size) * static_cast<size_t>(size));
    // A bar half the icon wide, centred, the icon's full height.
    const int left = size / 4;
    const int right = size - size / 4;  // exclusive
    const int inside = size - 2;
    for (int row = 0; row < size; ++row) {
        const int fromBottom = size - 2 - row;  // of the row inside the border
        for (int column = 0; column < size; ++column) {
            uint32_t pixel = kClear;
            if (column >= left && column < right) {
                const bool border =
                    row == 0 || row == size - 1 || column == left || column == right - 1;
                pixel = border ? kBlack : BarColour(fromBottom, inside);
            }
            pixels.push_back(pixel);
        }
    }
    return pixels;
}
