// Keeps a counter object cut short from outside from ending the process: a
// touch of its mapping past the object's end faults, and the fault puts a
// private page in the mapping's place instead of ending the process.
#pragma once

#include <cstddef>  // for size_t

// Guards the mapping at [start, start + length) from now on, in place of any
// mapping guarded before; nullptr guards none. The first call installs the
// SIGBUS handler; faults outside the guarded mapping go to the handler that was
// there before, or end the process as they would have.
void GuardMapping(void* start, size_t length);

// Whether a fault has put a private page in the guarded mapping's place since
// it was guarded: its memory no longer reaches the shared object.
bool GuardedMappingLost();

// Gives the SIGBUS handler back to whoever had it before the first guard.
void DropMappingGuard();
