// Tests of the SVG drawing of pixels: its rectangles painted back onto a grid give the pixels.
#include "svg_image.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "meter_icon.h"

namespace {

// Paints each <rect> of the drawing onto a clear size x size grid; a failure for a rectangle
// outside the grid or painted over another.
std::vector<uint32_t> Paint(const std::string& svg, int size, size_t* rects) {
    std::vector<uint32_t> grid(static_cast<size_t>(size) * static_cast<size_t>(size));
    *rects = 0;
    for (size_t at = svg.find("<rect "); at != std::string::npos; at = svg.find("<rect ", at + 1)) {
        int x = 0, y = 0, width = 0, height = 0;
        unsigned colour = 0;
        const int read = std::sscanf(svg.c_str() + at,
                                     "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" "
                                     "fill=\"#%6x\"/>",
                                     &x, &y, &width, &height, &colour);
        EXPECT_EQ(read, 5) << svg.substr(at, 80);
        EXPECT_TRUE(x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= size &&
                    y + height <= size)
            << svg.substr(at, 80);
        if (read != 5 || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > size ||
            y + height > size) {
            continue;
        }
        ++*rects;
        for (int row = y; row < y + height; ++row) {
            for (int column = x; column < x + width; ++column) {
                uint32_t& pixel = grid[static_cast<size_t>(row) * size + column];
                EXPECT_EQ(pixel, 0u) << "painted twice at " << column << ", " << row;
                pixel = 0xFF000000u | colour;
            }
        }
    }
    return grid;
}

struct DrawingCase {
    const char* name;
    int size;
    std::vector<uint32_t> pixels;
    size_t rects;  // the fewest rectangles that merging down the rows gives
};

void PrintTo(const DrawingCase& c, std::ostream* os) { *os << c.name; }

class SvgImageTest : public ::testing::TestWithParam<DrawingCase> {};

TEST_P(SvgImageTest, PaintsBackAsTheSamePixels) {
    const DrawingCase& c = GetParam();
    std::string svg;
    ASSERT_TRUE(PixelsAsSvg(c.size, c.pixels, &svg));
    const std::string box = std::to_string(c.size);
    EXPECT_NE(svg.find("width=\"" + box + "\" height=\"" + box + "\" viewBox=\"0 0 " + box + " " +
                       box + "\""),
              std::string::npos)
        << svg;
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    size_t rects = 0;
    EXPECT_EQ(Paint(svg, c.size, &rects), c.pixels);
    EXPECT_EQ(rects, c.rects);
}

constexpr uint32_t K = 0xFF000000;
constexpr uint32_t R = 0xFFFF0000;
constexpr uint32_t B = 0xFF0000FF;

INSTANTIATE_TEST_SUITE_P(
    Drawings, SvgImageTest,
    ::testing::Values(
        DrawingCase{"all clear", 2, {0, 0, 0, 0}, 0},
        // An L: the foot's run differs from the stem's, so it is a rectangle of its own; a
        // colour changing within a run that stays the same width ends the rectangle too.
        DrawingCase{"an L and a colour change", 3, {K, 0, R, K, 0, B, K, K, B}, 4},
        // The top and bottom borders, the two sides down the inside, and the four bands.
        DrawingCase{"the meter's icon at 48 pixels", 48, MeterIconPixels(48), 2 + 2 + 4}));

TEST(SvgImageTest, RefusesWhatItCannotDraw) {
    const std::string untouched = "untouched";
    struct Refused {
        const char* why;
        int size;
        std::vector<uint32_t> pixels;
    };
    for (const Refused& r : {Refused{"size 0", 0, {}}, Refused{"too few pixels", 2, {K, K, K}},
                             Refused{"half transparent", 1, {0x80FF0000}}}) {
        std::string svg = untouched;
        EXPECT_FALSE(PixelsAsSvg(r.size, r.pixels, &svg)) << r.why;
        EXPECT_EQ(svg, untouched) << r.why;
    }
}

}  // namespace
