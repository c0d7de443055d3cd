// Narrowing of 64-bit intermediate results to the program's 32-bit values.
#pragma once

#include <cstdint>

// Results beyond the signed 32-bit range stop at its nearest end, so extreme
// inputs give a defined value instead of an overflow.
constexpr int32_t SaturateToLong(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}
