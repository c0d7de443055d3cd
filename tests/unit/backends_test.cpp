// The order of the real input sources on each kind of session, as backends.cpp gives them.
#include "core/backends.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The sources' names, in the order they are tried.
std::string NamesOf(std::span<const HookSource* const> sources) {
    std::string names;
    for (const HookSource* source : sources) {
        names += names.empty() ? "" : " ";
        names += source->name;
    }
    return names;
}

// X11: the server's raw events, exact and without permission, then the devices.
TEST(Backends, X11SessionTriesXInput2ThenTheDevices) {
    EXPECT_EQ(NamesOf(BackendInputSources(false)), "XInput2 evdev");
}

// Wayland: the devices, then what the compositor reports, and X last.
TEST(Backends, WaylandSessionTriesTheDevicesThenTheCompositorThenX) {
    EXPECT_EQ(NamesOf(BackendInputSources(true)),
              "evdev ext-idle-notify org_kde_kwin_idle org.gnome.Mutter.IdleMonitor XInput2");
}

}  // namespace
