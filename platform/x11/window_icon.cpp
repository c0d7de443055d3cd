// The windows' icon: a small meter in the three colours of the bar.
#include <array>

#include "x11/x11_window_icon.h"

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

static void AddIcon(int size, std::vector<uint32_t>& icons) {
    icons.push_back(static_cast<uint32_t>(size));
    icons.push_back(static_cast<uint32_t>(size));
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
            icons.push_back(pixel);
        }
    }
}

std::vector<uint32_t> MeterIcons() {
    std::vector<uint32_t> icons;
    for (const int size : std::array{16, 32, 48}) AddIcon(size, icons);
    return icons;
}
