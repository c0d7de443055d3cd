// The window system behind the Win... calls (X11 or Wayland): what the
// backend-neutral core (anchor block, message loop, timers, hook) asks of it.
// One is chosen at the first screen-size query or at WinInitialize and stays.
#pragma once

#include "pm.h"

// The handle of the process's one anchor block.
constexpr HAB kAnchorBlock = 0xAB01;

struct WindowSystem {
    // Opens the connection, or keeps the one already open; false when this
    // window system is not there, with *why saying what is missing. Says nothing.
    bool (*connect)(const char** why);
    // Readies the open connection for windows; false on failure.
    bool (*initialize)();
    // Destroys every window and closes the connection.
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

    // True when hwnd is a frame or a client.
    bool (*windowExists)(HWND hwnd);
    // The procedure of a client; nullptr for a frame or an unknown window.
    PFNWP (*clientProc)(HWND hwnd);
    // The frame of a client; NULLHANDLE for a frame or an unknown window.
    HWND (*frameOf)(HWND hwnd);
    // The next window waiting for WM_PAINT, as a message for it; false when none.
    bool (*takePaint)(HWND filter, QMSG* qmsg);
    // Forgets the client's update region (WM_PAINT's default).
    void (*validate)(HWND client);

    // The Win... calls of the same names, after the anchor block is checked.
    HWND (*createStdWindow)(ULONG flags, const char* className, const char* title, HWND* client);
    BOOL (*setWindowPos)(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags);
    BOOL (*destroyWindow)(HWND hwnd);
    BOOL (*queryWindowRect)(HWND hwnd, RECTL* rect);
    HPS (*beginPaint)(HWND hwnd, RECTL* update);
    BOOL (*endPaint)(HPS hps);
    BOOL (*fillRect)(HPS hps, const RECTL* rect, LONG colour);
    BOOL (*invalidateRect)(HWND hwnd, const RECTL* rect);
};

// True when hab is the live anchor block.
bool IsAnchorBlock(HAB hab);

// The window system of the live anchor block; nullptr before WinInitialize
// and after WinTerminate.
const WindowSystem* ActiveWindowSystem();

// Registered window classes, shared by every window system.
struct WindowClassInfo {
    PFNWP proc;
    ULONG style;
};

// The class registered under name; false when there is none.
bool FindWindowClass(const char* name, WindowClassInfo* info);
