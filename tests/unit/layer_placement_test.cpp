// Tests of the mapping from a frame's place on the output to a layer
// surface's anchor edges and margins.
#include "wayland/layer_placement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct PlacementCase {
    const char* name;
    int32_t x, y, width, height;  // the frame, bottom left origin, y up
    int32_t outputWidth, outputHeight;
    LayerPlacement expected;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class LayerPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(LayerPlacementTest, AnchorsToTheNearestCornerWithItsMargins) {
    const PlacementCase& c = GetParam();
    const LayerPlacement got =
        LayerPlacementOnOutput(c.x, c.y, c.width, c.height, c.outputWidth, c.outputHeight);
    EXPECT_EQ(got.anchor, c.expected.anchor);
    EXPECT_EQ(got.top, c.expected.top);
    EXPECT_EQ(got.right, c.expected.right);
    EXPECT_EQ(got.bottom, c.expected.bottom);
    EXPECT_EQ(got.left, c.expected.left);
}

constexpr uint32_t kBottomRight = kAnchorBottom | kAnchorRight;
constexpr uint32_t kBottomLeft = kAnchorBottom | kAnchorLeft;
constexpr uint32_t kTopRight = kAnchorTop | kAnchorRight;
constexpr uint32_t kTopLeft = kAnchorTop | kAnchorLeft;

// The places are those the README's examples compute on a 1024x768 screen.
INSTANTIATE_TEST_SUITE_P(
    Places, LayerPlacementTest,
    ::testing::Values(
        PlacementCase{"Defaults", 1014, 0, 10, 234, 1024, 768, {kBottomRight, 0, 0, 0, 0}},
        PlacementCase{"PlusPlus", 10, 20, 100, 50, 1024, 768, {kBottomLeft, 0, 0, 20, 10}},
        PlacementCase{"MinusMinus", 914, 698, 100, 50, 1024, 768, {kTopRight, 20, 10, 0, 0}},
        PlacementCase{"XStylePlusPlus", 10, 698, 100, 50, 1024, 768, {kTopLeft, 20, 0, 0, 10}},
        PlacementCase{
            "XStyleMinusMinus", 914, 20, 100, 50, 1024, 768, {kBottomRight, 0, 10, 20, 0}},
        PlacementCase{"HorizontalTopRight", 790, 758, 234, 10, 1024, 768, {kTopRight, 0, 0, 0, 0}},
        // Equal distances to both edges: left and bottom.
        PlacementCase{"Centred", 462, 359, 100, 50, 1024, 768, {kBottomLeft, 0, 0, 359, 462}},
        PlacementCase{"PartlyOffLeft", -5, 0, 10, 234, 1024, 768, {kBottomLeft, 0, 0, 0, -5}},
        PlacementCase{"PartlyOffTop", 0, 700, 10, 234, 1024, 768, {kTopLeft, -166, 0, 0, 0}},
        PlacementCase{"WhollyOffRight", 2000, 0, 10, 234, 1024, 768, {kBottomRight, 0, -986, 0, 0}},
        PlacementCase{
            "WhollyOffBelow", 0, -1000, 10, 234, 1024, 768, {kBottomLeft, 0, 0, -1000, 0}},
        // Margins beyond the 32-bit range stop at its ends.
        PlacementCase{"FarRight", kMax, 0, kMax, 234, 1024, 768, {kBottomRight, 0, kMin, 0, 0}},
        PlacementCase{"FarLeft", kMin, 0, 10, 234, 1024, 768, {kBottomLeft, 0, 0, 0, kMin}},
        PlacementCase{"FarAbove", 0, kMax, 10, kMax, 1024, 768, {kTopLeft, kMin, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<PlacementCase>& param) { return param.param.name; });

}  // namespace
