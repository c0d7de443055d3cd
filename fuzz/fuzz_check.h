// Helpers shared by the fuzzers: invariant checks that end the run, and the
// saturation of 64-bit reference results to 32 bits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>  // for abort
#include <limits>

// A broken invariant aborts, so that libFuzzer keeps the input as a crash.
inline void Require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}

inline int32_t Saturated(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
