// A source of the input hook's messages: the raw key and button input of the
// whole desktop, read from one descriptor and handed on as queue messages.
#pragma once

#include <cstdint>

#include "pm.h"

struct HookSource {
    const char* name;
    // Starts reading; false when the source cannot count here. Says nothing.
    bool (*open)();
    void (*close)();
    // The descriptor the loop watches while the source is open.
    int (*pollFd)();
    // Hands each waiting message to DeliverHookMessage, in order, and sets *any
    // when anything was read, counted or not. force comes right before a
    // WM_TIMER: everything that happened up to now must be read. False when
    // the source broke and must be closed.
    bool (*read)(bool force, bool* any);
    // How long the loop leaves the descriptor unwatched after a read found
    // input: a burst then costs one wake-up, not one per event.
    int64_t quietNs;
    // The line written at start on a Wayland session when this source counts:
    // what it counts, what it misses and how to get exact counts.
    const char* waylandNotice;
};

// Calls every installed hook with the message, as taken from the queue.
void DeliverHookMessage(const QMSG& qmsg);
