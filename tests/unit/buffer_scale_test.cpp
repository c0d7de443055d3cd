// Tests of the rounding from a surface's coordinates to its buffer's pixels at a scale of
// 120ths: the edges of a meter's border and of its buffer at the common scales.
#include "wayland/buffer_scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace {

struct EdgeCase {
    const char* name;
    int32_t scale120;
    int32_t width;     // the frame's size across, with a border of one on each side
    int32_t inner[2];  // the buffer pixels of coordinates 1 and width - 1: the border's inner edges
    int32_t buffer;    // the buffer pixels of coordinate width: the buffer's size
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class BufferScaleTest : public ::testing::TestWithParam<EdgeCase> {};

// Coordinate 0 is pixel 0; the border's edges fall on whole pixels rounded half away from
// zero; the frame's size maps to the buffer's size as the protocol rounds it.
TEST_P(BufferScaleTest, MapsEdgesToWholePixels) {
    const EdgeCase& c = GetParam();
    EXPECT_EQ(BufferScaleToPixels(0, c.scale120), 0);
    EXPECT_EQ(BufferScaleToPixels(1, c.scale120), c.inner[0]);
    EXPECT_EQ(BufferScaleToPixels(c.width - 1, c.scale120), c.inner[1]);
    EXPECT_EQ(BufferScaleToPixels(c.width, c.scale120), c.buffer);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, BufferScaleTest,
    ::testing::Values(EdgeCase{"One", 120, 10, {1, 9}, 10},
                      EdgeCase{"OneAndAQuarterOf12", 150, 12, {1, 14}, 15},
                      // 1.5 and 13.5 both round up: the left border is 2 pixels, the right 1.
                      EdgeCase{"OneAndAHalfOf10", 180, 10, {2, 14}, 15},
                      EdgeCase{"OneAndThreeQuartersOf12", 210, 12, {2, 19}, 21},
                      EdgeCase{"Two", 240, 10, {2, 18}, 20},
                      // 12.5 pixels: the size rounds half away from zero.
                      EdgeCase{"OneAndAQuarterOf10", 150, 10, {1, 11}, 13},
                      EdgeCase{"LargestSideAtLargestScale", 960, 32767, {8, 262128}, 262136}),
    [](const ::testing::TestParamInfo<EdgeCase>& test) { return std::string(test.param.name); });

// At scales of 1 and more every surface pixel keeps at least one buffer pixel, so no fill of
// the meter vanishes, and neighbouring fills share their edge.
TEST(BufferScale, EverySurfacePixelCoversAtLeastOneBufferPixel) {
    for (const int32_t scale : {120, 150, 180, 210, 240, 300}) {
        for (int32_t at = 0; at < 500; ++at) {
            EXPECT_GE(BufferScaleToPixels(at + 1, scale) - BufferScaleToPixels(at, scale), 1)
                << "at " << at << ", scale " << scale << "/120";
        }
    }
}

// Below zero, half rounds away from zero as above it.
TEST(BufferScale, NegativeCoordinatesRoundAwayFromZero) {
    EXPECT_EQ(BufferScaleToPixels(-1, 180), -2);
    EXPECT_EQ(BufferScaleToPixels(-1, 150), -1);
}

}  // namespace
