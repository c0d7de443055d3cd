// The monotonic clock that timers, the loop and the hook share.
#pragma once

#include <cstdint>

// Nanoseconds on the monotonic clock.
int64_t MonotonicClockNs();
