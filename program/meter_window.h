// The meter's client window: periods, steps, painting, keys and closing.
#pragma once

#include "pm.h"

constexpr ULONG kMeterTimerId = 1;
constexpr ULONG WM_METER_UP = WM_USER + 1;
constexpr ULONG WM_METER_DOWN = WM_USER + 2;

// What WinStartTimer returned when the window was created (0 on failure).
extern ULONG timerId;

MRESULT MeterWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
