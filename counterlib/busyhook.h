// busyhook: counts key and pointer-button presses of the whole desktop in a
// counter shared by every process of the user's session (a Wayland session,
// else an X display).
#pragma once

#include "pm.h"

// The name under which the platform finds the library's module.
inline constexpr const char* kBusyHookModule = "busyhook.dll";

#if defined(BUSYHOOK_BUILDING)
#define BUSYHOOK_API __attribute__((visibility("default")))
#else
#define BUSYHOOK_API
#endif

extern "C" {

// Releases the input hook if this process holds it, and stops this process
// from taking it over later. Always TRUE.
BUSYHOOK_API BOOL BusyBarKill(void);

// Installs the input hook for the session of hwnd's process unless a live
// process of the session holds one already; should that process end, this
// one takes the hook over by its next BusyBarGetCount at the latest. FALSE
// when the library's own module is not found; otherwise TRUE. When the shared
// counter could not be had safely, the hook counts for this process alone.
BUSYHOOK_API BOOL BusyBarInit(HWND hwnd);

// Messages counted since this process last called BusyBarClearCount (or
// loaded the library); wraps around. Every process sees all the input.
BUSYHOOK_API ULONG BusyBarGetCount(void);

// Starts this process's count afresh; other processes' counts are untouched.
BUSYHOOK_API void BusyBarClearCount(void);

}  // extern "C"
