// A window system behind the Win... calls (X11, Wayland): its connection and
// loop, and the few operations on what shows a standard window. The core keeps
// the windows, their handles and their paint protocol, and calls these.
// One is chosen at the first screen-size query or at WinInitialize and stays.
#pragma once

#include "core/region.h"
#include "core/std_window.h"
#include "pm.h"

// The handle of the process's one anchor block.
constexpr HAB kAnchorBlock = 0xAB01;

struct WindowSystem {
    // Opens the connection, or keeps the one already open; false when this
    // window system is not there, with *why saying what is missing. Says nothing.
    bool (*connect)(const char** why);
    // Readies the open connection for windows; false on failure.
    bool (*initialize)();
    // Closes the connection; the core has destroyed every window before.
    void (*terminate)();
    // SV_CXSCREEN or SV_CYSCREEN of the open connection's screen; 0 for others.
    LONG (*screenValue)(LONG index);

    // What the message loop needs: the connection is alive, its descriptor,
    // sending what is buffered before sleeping, and turning whatever has
    // arrived into messages without blocking.
    bool (*alive)();
    int (*pollFd)();
    void (*flush)();
    void (*readEvents)();

    // What shows a window. createSurface makes it for a new window (its
    // handles, class style and border set, not yet in AllStdWindows) and sets
    // window->surface; false when it cannot. placeSurface does what
    // WinSetWindowPos asks of a frame; destroySurface frees it.
    bool (*createSurface)(StdWindow* window, ULONG flags, const char* className, const char* title);
    bool (*placeSurface)(StdWindow* window, HWND behind, LONG x, LONG y, LONG cx, LONG cy,
                         ULONG flags);
    void (*destroySurface)(StdWindow* window);

    // Drawing: whether the window can be drawn on now; solid boxes of client
    // coordinates in a platform colour (false for an unknown colour or when
    // nothing can be drawn); the frame's border; and showing what was drawn
    // (nullptr where drawing shows at once).
    bool (*drawable)(const StdWindow& window);
    bool (*fillBoxes)(StdWindow* window, const Box* boxes, int count, LONG colour);
    void (*paintBorder)(StdWindow* window);
    void (*present)(StdWindow* window);
};
