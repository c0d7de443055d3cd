/*
 * Polls a condition against a steady-clock deadline, testing it before looking at the time, so a
 * zero timeout still tests once.
 */
#include "wait_until.h"

#include <chrono>
#include <thread>  // for std::this_thread::sleep_for

constexpr Millis kPollInterval{20};

bool WaitUntil(const std::function<bool()>& done, Millis timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}
