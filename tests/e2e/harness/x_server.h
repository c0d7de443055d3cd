// A private Xvfb for one test, on a display number it picks itself, and optionally a window
// manager on it.
#pragma once

#include <string>

#include "child_process.h"
#include "x_display.h"

struct XServer {
    Child process;
    int number = -1;   // the display number Xvfb chose
    std::string name;  // ":N", for DISPLAY
};

// Starts `Xvfb -displayfd 3 -screen 0 WxHx24 -nolisten tcp -noreset` and waits until it has
// written its display number, which it does once it accepts clients. -noreset keeps the server
// as it is when its last client goes, between the steps of a test. False if it did not come up.
// The server's own messages go to `logFile` if one is named.
bool StartXvfb(XServer* server, int width = 1024, int height = 768,
               const std::string& logFile = std::string());

// Ends the server by its pid (SIGTERM, which removes its socket and lock file; SIGKILL if it
// does not end in time) and reaps it.
void StopXvfb(XServer* server);

// Waits until the window manager `wm` manages the display: the root window's
// _NET_SUPPORTING_WM_CHECK names a window that names itself back, and a probe window gets
// reparented into a frame. False at the deadline or once `wm` has ended.
bool WaitUntilManaging(XDisplay* display, Child* wm, Millis timeout);

// Starts openbox on the display and waits until it manages it.
bool StartOpenbox(Child* wm, const XServer& server, XDisplay* display);

// SIGTERM by pid, a grace period to end, then SIGKILL; reaps the child either way.
ChildEnd StopChild(Child* child, Millis grace);
