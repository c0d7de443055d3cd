// The X11 window system: its entry in the core's table, and the calls behind it.
#pragma once

#include "core/region.h"
#include "core/std_window.h"
#include "core/window_system.h"
#include "pm.h"

extern const WindowSystem kX11WindowSystem;

// x11_display.cpp
bool X11Connect(const char** why);
bool X11Initialize();
void X11Terminate();
LONG X11ScreenValue(LONG index);

// x11_events.cpp: reads every event waiting on the connection and turns each into messages.
void ReadX11Events();

// x11_window.cpp
bool CreateX11Surface(StdWindow* window, ULONG flags, const char* className, const char* title);
bool PlaceX11Surface(StdWindow* window, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags);
void DestroyX11Surface(StdWindow* window);

// x11_drawing.cpp
bool X11Drawable(const StdWindow& window);
bool FillX11Boxes(StdWindow* window, const Box* boxes, int count, LONG colour);
void PaintX11Border(StdWindow* window);
