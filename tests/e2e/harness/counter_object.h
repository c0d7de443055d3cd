// The shared counter object as the tests see it: read from its file, and its count waited on
// until the hook has taken in everything typed.
#pragma once

#include <cstdint>
#include <string>

#include "child_process.h"  // for Millis

// What the shared counter object holds (its layout is counterlib/counter_state.h).
struct CounterView {
    uint32_t hookInstalled = 0;
    uint32_t eventCount = 0;
};

// Reads the counter object at `path`, also once the server is gone. False while it does not
// exist or is not yet of its full size.
bool ReadCounterObject(const std::string& path, CounterView* view);

// How WaitForSteadyCount waits: the count counts as settled once it has not moved for
// `steadyFor`, as lost once it has not moved for `giveUpAfter`, and fails the test when it
// still moves after `timeout`; it is read every `pollInterval`.
struct SteadyCountTimes {
    Millis steadyFor;
    Millis giveUpAfter;
    Millis timeout;
    Millis pollInterval;
};

// Reads the count until it is at least `minimum` and has stayed the same for steadyFor, or has
// stayed below it for giveUpAfter; the last count read. Fails the test if the object cannot be
// read or the count still moves at the deadline.
uint32_t WaitForSteadyCount(const std::string& path, uint32_t minimum,
                            const SteadyCountTimes& times);
