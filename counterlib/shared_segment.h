// The desktop's shared counter as this process sees it, and the installer lock.
#pragma once

#include "counter_state.h"

// The counter this process uses: the one shared by the desktop, or a private
// one when that could not be had safely or the library is being unloaded.
CounterState& Counter();

// The diagnostic line (newline included) saying why the shared counter was
// refused, or nullptr when it is in use.
const char* SegmentRefusal();

// The installer lock is held by the process whose hook is alive; the kernel
// drops it when that process ends, however it ends. TakeInstallerLock is true
// when this process holds it afterwards, false while another process does.
bool TakeInstallerLock();
bool HoldsInstallerLock();
void DropInstallerLock();
