// busybar on a desktop run by a real window manager from Debian, with its panel where it has
// one: each manager started on the test's Xvfb with a private home, configuration and session
// bus, so that nothing of the user's is read or written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "busybar_session.h"
#include "desktop_state.h"

enum class WindowManager { kOpenbox, kFluxbox, kXfwm4, kIcewm, kI3, kMutter, kKwin };

// Another client on the desktop (tests/e2e/harness/target_client.cpp) that echoes the keys it
// gets, in one colour.
struct TargetWindow {
    Child* process = nullptr;
    uint32_t window = 0;
};

class DesktopTest : public BusybarTest {
protected:
    // Starts the window manager (and xfce4-panel beside xfwm4) and waits until it manages the
    // screen and its panel, if it has one, has reserved its space. False (failure recorded)
    // if it did not get that far.
    bool StartDesktop(WindowManager wm);

    // Runs a program to its end; true if it exited with status 0.
    bool RunTool(const std::vector<std::string>& argv);

    // Starts a target client of this colour and geometry ("WxH+X+Y") and waits until it has
    // the focus. False (failure recorded) if it did not get ready.
    bool StartTarget(uint32_t rgb, const std::string& geometry, TargetWindow* target);

    // The window's outer rectangle in root coordinates, border included; empty if it is gone.
    Rect OuterRect(uint32_t window);

    // Waits until the window's outer rectangle is `expected`; the last one seen otherwise.
    Rect WaitForPlace(uint32_t window, const Rect& expected, Millis timeout);

    // Waits until busybar writes the placement lines again, the first being `sizeLine`, and
    // gives the second. False (failure recorded, with busybar's messages) if they did not come.
    bool WaitForPlacementAgain(const BusybarSession& bar, const std::string& sizeLine,
                               Millis timeout, std::string* placeLine);

    // Switches to the second workspace as a pager would and waits until the window manager
    // says it is there.
    bool SwitchWorkspace();

private:
    WindowManager wm_ = WindowManager::kOpenbox;
    std::string home_;  // the window manager's home and configuration
    std::string i3Socket_;
    std::vector<std::string> env_;  // for the window manager and its helpers

    bool StartSessionBus();
    bool WaitForPanel(Child* wm);
};
