// Tests of the meter's icon: the drawing at 16 pixels, and what holds at every size installed.
#include "meter_icon.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// One letter a pixel: . clear, K black, W white, R red, Y yellow, G green.
char Letter(uint32_t pixel) {
    switch (pixel) {
        case 0x00000000:
            return '.';
        case 0xFF000000:
            return 'K';
        case 0xFFFFFFFF:
            return 'W';
        case 0xFFFF0000:
            return 'R';
        case 0xFFFFFF00:
            return 'Y';
        case 0xFF00FF00:
            return 'G';
        default:
            return '?';
    }
}

std::vector<std::string> Picture(int size) {
    const std::vector<uint32_t> pixels = MeterIconPixels(size);
    std::vector<std::string> rows;
    for (size_t row = 0; row * size < pixels.size(); ++row) {
        std::string line;
        for (size_t column = 0; column < static_cast<size_t>(size); ++column) {
            line += Letter(pixels[row * size + column]);
        }
        rows.push_back(line);
    }
    return rows;
}

TEST(MeterIconTest, DrawsTheBarAtSixteenPixels) {
    const std::vector<std::string> expected{
        "....KKKKKKKK....",  //
        "....KWWWWWWK....",  //
        "....KRRRRRRK....",  //
        "....KYYYYYYK....",  //
        "....KYYYYYYK....",  //
        "....KYYYYYYK....",  //
        "....KYYYYYYK....",  //
        "....KYYYYYYK....",  //
        "....KGGGGGGK....",  //
        "....KGGGGGGK....",  //
        "....KGGGGGGK....",  //
        "....KGGGGGGK....",  //
        "....KGGGGGGK....",  //
        "....KGGGGGGK....",  //
        "....KGGGGGGK....",  //
        "....KKKKKKKK....",  //
    };
    EXPECT_EQ(Picture(16), expected);
}

// At each size: a centred bar, black at its edges, with the bands from the bottom in the order
// green, yellow, red, white, each present and each where the meter's levels put it.
TEST(MeterIconTest, KeepsTheDrawingAtEverySize) {
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const std::vector<std::string> picture = Picture(size);
        ASSERT_EQ(picture.size(), static_cast<size_t>(size));
        const std::string top(size / 4, '.');
        EXPECT_EQ(picture.front(), top + std::string(size - 2 * (size / 4), 'K') + top);
        EXPECT_EQ(picture.back(), picture.front());
        std::string bands;  // the middle column's letters from the bottom, one per change
        for (int row = size - 2; row >= 1; --row) {
            const std::string& line = picture[row];
            EXPECT_EQ(line, std::string(line.rbegin(), line.rend())) << "row " << row;
            EXPECT_EQ(line[size / 4], 'K');
            const char middle = line[size / 2];
            if (bands.empty() || bands.back() != middle) bands += middle;
            // The bar's level, seven eighths of the inside, and the bands' limits.
            const int fromBottom = size - 2 - row;
            const int inside = size - 2;
            if (fromBottom * 2 < inside) {
                EXPECT_EQ(middle, 'G') << "row " << row;
            }
            if (fromBottom * 8 >= inside * 7) {
                EXPECT_EQ(middle, 'W') << "row " << row;
            }
        }
        EXPECT_EQ(bands, "GYRW");
    }
}

TEST(MeterIconTest, DrawsNothingOutsideItsSizes) {
    EXPECT_TRUE(MeterIconPixels(0).empty());
    EXPECT_TRUE(MeterIconPixels(-16).empty());
    EXPECT_TRUE(MeterIconPixels(kMaxMeterIconSize + 1).empty());
    EXPECT_EQ(MeterIconPixels(1).size(), 1u);
}

}  // namespace
