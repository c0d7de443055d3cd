// The one rounding from surface coordinates to buffer pixels.
#include "wayland/buffer_scale.h"

#include <cstdint>

#include "pm.h"  // for SaturateToLong

int32_t BufferScaleToPixels(int32_t at, int32_t scale120) {
    // In 64 bits, where no product of two 32-bit values overflows.
    const int64_t scaled = int64_t{at} * scale120;
    const int64_t half = kScaleDenominator / 2;
    const int64_t rounded =
        scaled >= 0 ? (scaled + half) / kScaleDenominator : -((-scaled + half) / kScaleDenominator);
    return SaturateToLong(rounded);
}
