// The X11 window system: its entry in the core's table, and the calls behind it.
#pragma once

#include "core/window_system.h"
#include "pm.h"

extern const WindowSystem kX11WindowSystem;

// win_display.cpp
bool X11Connect(const char** why);
bool X11Initialize();
void X11Terminate();
LONG X11ScreenValue(LONG index);

// win_window.cpp
HWND X11CreateStdWindow(ULONG flags, const char* className, const char* title, HWND* client);
BOOL X11SetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags);
BOOL X11DestroyWindow(HWND hwnd);
BOOL X11QueryWindowRect(HWND hwnd, RECTL* rect);

// win_paint.cpp
HPS X11BeginPaint(HWND hwnd, RECTL* update);
BOOL X11EndPaint(HPS hps);
BOOL X11FillRect(HPS hps, const RECTL* rect, LONG colour);
BOOL X11InvalidateRect(HWND hwnd, const RECTL* rect);
