// busyhook: counts key and pointer-button presses of the whole desktop in a
// counter shared by every process of the user's display.
#pragma once

#include "pm.h"

#if defined(BUSYHOOK_BUILDING)
#define BUSYHOOK_API __attribute__((visibility("default")))
#else
#define BUSYHOOK_API
#endif

extern "C" {

// Releases the input hook if one is installed. Always TRUE.
BUSYHOOK_API BOOL BusyBarKill(void);

// Installs the input hook for the display of hwnd's process unless one is
// installed already. FALSE when the library's own module is not found or the
// shared counter could not be had safely; otherwise TRUE.
BUSYHOOK_API BOOL BusyBarInit(HWND hwnd);

// Messages counted since the last clear; wraps around.
BUSYHOOK_API ULONG BusyBarGetCount(void);

BUSYHOOK_API void BusyBarClearCount(void);

}  // extern "C"
