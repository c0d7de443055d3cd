// How a source that is told only "the user is active again" and "the user has been idle for a
// while" (a compositor's idle notifications) forms a count: one counted message when the user
// becomes active, one at each period end while the user stays active, and one when the user
// goes idle if the last input came after the last period end. A period with input then reads
// non-zero and a period without reads zero, as long as periods are longer than the idle
// timeout; the count says that there was activity, not how many presses.
#pragma once

#include <cstdint>

#include "pm.h"

// The idle timeout asked of the compositor. Periods are whole seconds, at least one, so a
// quarter of a second is well below the shortest: a user active at a period's end has pressed
// something in it. Longer would let input from before the period count in it; shorter would
// wake the process at more of the pauses of typing (a pair of notifications for each pause
// longer than the timeout).
inline constexpr uint32_t kIdleTimeoutMs = 250;

// What the source hands to the hooks for each counted moment: a key message, so every hook
// counts it.
inline constexpr QMSG kActivityMessage = {NULLHANDLE, WM_CHAR, 0, 0, 0, POINTL{0, 0}, 0};

// The line written at start on a Wayland session when the compositor's notifications count.
inline constexpr const char* kCompositorActivityNotice =
    "busyhook: counting activity reported by the compositor (pointer motion included); for "
    "exact key and button counts, allow reading /dev/input (see busybar(1))\n";

struct ActivityState {
    bool active = false;        // between "active again" and "idle"
    int64_t timeoutNs = 0;      // the idle timeout asked of the compositor
    int64_t periodStartNs = 0;  // the last period end (or the start), monotonic
};

// The state of a source that starts now; the compositor's timeout starts with it, so the user
// counts as active until it says otherwise.
ActivityState StartActivity(int64_t timeoutNs, int64_t now, bool active);

// Each returns whether the moment is counted.
bool CountResumed(ActivityState* state);
bool CountIdled(ActivityState* state, int64_t now);
bool CountPeriodEnd(ActivityState* state, int64_t now);
