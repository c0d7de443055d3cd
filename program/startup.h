// Start-up, message loop and shutdown of the meter window.
#pragma once

#include "pm.h"

// The program's anchor block and message queue: made at start-up, used by the
// meter window for its timer.
extern HAB hab;
extern HMQ hmq;

// Brings up the window system, shows the meter, installs the hook, runs the
// message loop and tears everything down. Returns the exit status (90).
int RunMeter();

void ExitListRoutine(ULONG termCode);
