// Waiting for a condition in end-to-end tests: polled, with a deadline, never a bare sleep.
#pragma once

#include <functional>

#include "child_process.h"  // for Millis

// Polls `done` every few milliseconds until it holds or the time is up.
bool WaitUntil(const std::function<bool()>& done, Millis timeout);
