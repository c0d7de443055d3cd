// The connection to the Wayland compositor: opening it and binding the globals
// into the wayland record, reading and dispatching its events, closing it.
#pragma once

// Opens the connection, or keeps the one already open; false when no
// compositor answers or it lacks what a layer surface needs, with *why saying
// what is missing. Waits for the first output; says nothing.
bool WaylandConnectionOpen(const char** why);
// Forgets everything and closes the connection.
void WaylandConnectionClose();

// Whether a Wayland compositor answers at WAYLAND_DISPLAY (set and not empty):
// the session is a Wayland one, whether or not the meter can be a layer
// surface there. Connects and disconnects at once; says nothing.
bool WaylandConnectionCompositorAnswers();

int WaylandConnectionFd();
void WaylandConnectionFlush();
// Reads what the socket holds without blocking and runs the listeners; false
// when the connection is not alive or failed before reading. A closed or
// broken connection leaves an error on the display, which ends the loop.
bool WaylandConnectionDispatch();
