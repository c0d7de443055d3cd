#include "input/activity_count.h"

// An idle notification is read a moment after the compositor's timer fired, so the last input
// it stands for looks up to this much later than it was. Input in the last moment of a period
// then still belongs to that period, not to the next one.
static constexpr int64_t kNotificationDelayNs = 50'000'000;

ActivityState StartActivity(int64_t timeoutNs, int64_t now, bool active) {
    return ActivityState{active, timeoutNs, now};
}

bool CountResumed(ActivityState* state) {
    state->active = true;
    return true;
}

// "Idle" comes a timeout after the last input: counted only when that input came after the
// period began, since a period that began while the user was active has counted it already.
bool CountIdled(ActivityState* state, int64_t now) {
    state->active = false;
    return now - state->timeoutNs - kNotificationDelayNs > state->periodStartNs;
}

// A user still active at a period's end pressed something in it: periods are longer than the
// timeout, and a longer pause would have made the user idle.
bool CountPeriodEnd(ActivityState* state, int64_t now) {
    state->periodStartNs = now;
    return state->active;
}
