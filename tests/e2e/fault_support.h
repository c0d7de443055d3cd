// What the fault tests share: busybar beside another client that takes the typed input, whether
// a process sleeps, and the bar watched while typing or resting.
#pragma once

#include <sys/types.h>  // for pid_t

#include <functional>
#include <string>

#include "busybar_session.h"

// Whether the process waits in the kernel for something to happen (state S in /proc): a loop
// blocked in poll does, a loop that spins does not. False when it cannot be read.
bool IsAsleep(pid_t pid);

// Waits until the process has ended, without reaping it, so that what the kernel keeps of it
// can still be read. False at the deadline.
bool WaitForZombie(Child* child, Millis timeout);

class FaultTest : public BusybarTest {
protected:
    // Starts the client to type into, in the top left corner with the input focus.
    void SetUp() override;

    // Gives the input focus back to the client to type into.
    bool FocusTarget();

    // A few key presses and releases into the focused client.
    void TypeSome();

    // Watches the bar until `done` holds for its reading, typing all the while when `typing`.
    // The last reading goes to *bar either way.
    bool WaitForBar(const BusybarSession& session, bool horizontal, bool typing,
                    const std::function<bool(const BarReading&)>& done, BarReading* bar,
                    Millis timeout = kBarTimeout);

    // Taps `pairs` key presses and releases into the focused client as fast as the server
    // takes them.
    void TypePairs(long pairs);

    // Reads the shared count until it is at least `minimum` and has not moved for a second, or
    // has not moved for much longer; the last count read.
    uint32_t WaitForSteadyCount(uint32_t minimum);

    // Types until the hook has counted input, then lets a period of one second pass: a busy
    // period has ended, also for a window nobody can see.
    bool WaitForBusyPeriodEnd();

    // Asks the window to close, as a window manager does, and waits for the process to end.
    ChildEnd CloseBusybar(BusybarSession* session);

    // The path of one of the shared objects of the test's display in runtimeDir.
    std::string CounterObjectPath() const;
    std::string InstallerLockPath() const;

private:
    uint32_t targetWindow_ = 0;
};
