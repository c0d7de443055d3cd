// The Wayland connection of the compositor's idle notifications: a connection of the hook's
// own to the compositor named by WAYLAND_DISPLAY, its seat and one notification global.
#pragma once

#include <wayland-client.h>

// Connects and binds the first seat and the global of this interface (version 1); nullptr,
// with nothing left open and nothing written, when there is no compositor or it lacks either.
void* ConnectIdleGlobal(const wl_interface* interface);

// The seat bound by ConnectIdleGlobal.
wl_seat* IdleSeat();

// Lets go of the seat once the notification is set up, where the compositor allows it: the
// seat's events (a keyboard or pointer coming or going, as with every virtual input device)
// would otherwise wake the process for nothing.
void ReleaseIdleSeat();

// Sends what is queued and waits until the compositor has handled it; false when the
// connection broke.
bool IdleRoundtrip();

int IdleConnectionFd();

// The source's listeners report here; each counted moment goes to the hooks.
void IdleResumed();
void IdleIdled();

// Starts counting: the compositor's timeout has just been set up.
void StartIdleActivity();

// The source's read: handles what the compositor sent, and at a period end (force) counts an
// active user.
bool ReadIdleActivity(bool force, bool* any);

// Destroys the seat and closes the connection; the source destroys its own objects first.
void CloseIdleConnection();
