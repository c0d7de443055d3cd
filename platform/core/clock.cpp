#include "core/clock.h"

#include <chrono>

int64_t MonotonicClockNs() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
}
