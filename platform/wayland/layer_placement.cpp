#include "wayland/layer_placement.h"

#include "pm.h"

LayerPlacement LayerPlacementOnOutput(int32_t x, int32_t y, int32_t width, int32_t height,
                                      int32_t outputWidth, int32_t outputHeight) {
    const int64_t left = x;
    const int64_t right = int64_t{outputWidth} - x - width;
    const int64_t bottom = y;
    const int64_t top = int64_t{outputHeight} - y - height;
    LayerPlacement placement{0, 0, 0, 0, 0};
    if (left <= right) {
        placement.anchor |= kAnchorLeft;
        placement.left = SaturateToLong(left);
    } else {
        placement.anchor |= kAnchorRight;
        placement.right = SaturateToLong(right);
    }
    if (bottom <= top) {
        placement.anchor |= kAnchorBottom;
        placement.bottom = SaturateToLong(bottom);
    } else {
        placement.anchor |= kAnchorTop;
        placement.top = SaturateToLong(top);
    }
    return placement;
}
