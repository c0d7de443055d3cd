// Ending signals (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1 and every other
// signal that ends a process by default, apart from SIGPIPE and those that
// report a fault of the program) handed to the message loop,
// so the exit list runs in normal context rather than inside a signal handler.
// Platform-internal: for the message loop only.
#pragma once

// The read end of a non-blocking, close-on-exec pipe that becomes readable when
// a caught ending signal has arrived; -1 when the pipe could not be made.
int ExitSignalFd();

// Called once by the message loop: from now on an ending signal only marks
// itself pending and wakes ExitSignalFd(); the loop runs the exit list. Before
// (or without) this call the signal handler runs the exit list itself.
void ExitSignalLoopActive();

// True when an ending signal arrived and the exit list has not run for it.
bool ExitSignalPending();

// Runs the exit list (if it has not run yet), then ends the process by the
// pending signal with its default action, so the parent sees that signal.
// Without a pending signal it ends the process by SIGTERM.
[[noreturn]] void RunExitListForPendingSignal();
