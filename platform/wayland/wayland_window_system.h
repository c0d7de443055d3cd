// The Wayland window system: its entry in the core's table, and the calls behind it.
#pragma once

#include "core/window_system.h"
#include "pm.h"

extern const WindowSystem kWaylandWindowSystem;

// wayland_display.cpp
bool WaylandConnect(const char** why);
bool WaylandInitialize();
void WaylandTerminate();
LONG WaylandScreenValue(LONG index);
int WaylandPollFd();
void WaylandFlush();
void WaylandReadEvents();

// wayland_window.cpp
bool WaylandWindowExists(HWND hwnd);
PFNWP WaylandClientProc(HWND hwnd);
HWND WaylandFrameOf(HWND hwnd);
bool WaylandTakePaint(HWND filter, QMSG* qmsg);
void WaylandValidate(HWND client);
HWND WaylandCreateStdWindow(ULONG flags, const char* className, const char* title, HWND* client);
BOOL WaylandSetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags);
BOOL WaylandDestroyWindow(HWND hwnd);
BOOL WaylandQueryWindowRect(HWND hwnd, RECTL* rect);
HPS WaylandBeginPaint(HWND hwnd, RECTL* update);
BOOL WaylandEndPaint(HPS hps);
BOOL WaylandFillRect(HPS hps, const RECTL* rect, LONG colour);
BOOL WaylandInvalidateRect(HWND hwnd, const RECTL* rect);
