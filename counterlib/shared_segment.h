// The desktop's shared counter as this process sees it, and the installer lock.
#pragma once

#include "counter_state.h"

// The counter this process uses: the one shared by the desktop, or a private
// one when that could not be had safely or the library is being unloaded.
CounterState& SegmentCounter();

// The diagnostic line (newline included) saying why the shared counter was
// refused, or nullptr when it is in use.
const char* SegmentRefusal();

// Once a period: whether the counter this process has mapped is still the
// object its name leads to, of its full size, and the installer lock still the
// one at its name. When not, joins them at their names again under the setup
// lock, making the counter anew when it is gone or damaged, and returns the
// one diagnostic line (newline included) that says so; when that fails, the
// line is the refusal and this process counts alone from then on. nullptr
// when nothing was wrong. A process that held the installer lock holds the
// new one afterwards unless another process took it first.
const char* RejoinSegmentIfDamaged();

// The messages counted since this process last cleared its count, or since it
// loaded the library; wraps. The shared count only grows: each process keeps
// its own mark in it, so no process clears what another has yet to see.
uint32_t SegmentCountSinceClear();
void ClearSegmentCountHere();

// The installer lock is held by the process whose hook is alive; the kernel
// drops it when that process ends, however it ends. TakeSegmentInstallerLock is true
// when this process holds it afterwards, false while another process does.
// With a private counter this process is alone and always gets it.
bool TakeSegmentInstallerLock();
bool HoldsSegmentInstallerLock();
void DropSegmentInstallerLock();
