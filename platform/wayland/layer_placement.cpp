#include "wayland/layer_placement.h"

#include <algorithm>
#include <limits>

static int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

LayerPlacement LayerPlacementOnOutput(int32_t x, int32_t y, int32_t width, int32_t height,
                                      int32_t outputWidth, int32_t outputHeight) {
    const int64_t left = x;
    const int64_t right = int64_t{outputWidth} - x - width;
    const int64_t bottom = y;
    const int64_t top = int64_t{outputHeight} - y - height;
    LayerPlacement placement{0, 0, 0, 0, 0};
    if (left <= right) {
        placement.anchor |= kAnchorLeft;
        placement.left = Saturate(left);
    } else {
        placement.anchor |= kAnchorRight;
        placement.right = Saturate(right);
    }
    if (bottom <= top) {
        placement.anchor |= kAnchorBottom;
        placement.bottom = Saturate(bottom);
    } else {
        placement.anchor |= kAnchorTop;
        placement.top = Saturate(top);
    }
    return placement;
}
