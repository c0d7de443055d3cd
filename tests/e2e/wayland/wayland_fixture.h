// GoogleTest fixtures for end-to-end tests on a headless compositor (sway, mutter, kwin): a
// temporary directory, the compositor run as the test user, and clients of it that are ended
// (by pid) when the test ends. The test must run in a private namespace
// (tests/e2e/wayland/private_namespace); without one (not root) it is skipped.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "child_process.h"
#include "compositor_session.h"

class WaylandTest : public ::testing::Test {
protected:
    std::string tempDir;  // removed with its contents at the end
    CompositorSession session;

    // Skips without the private namespace; makes the temporary directory.
    void SetUp() override;
    void TearDown() override;

    // Starts a client of the session as the test user; it is ended at the end of the test if
    // it still runs. Null (failure recorded) if it could not be started.
    Child* SpawnClient(const std::vector<std::string>& argv,
                       const std::vector<std::string>& env = {});

    // What the compositor wrote, for failure messages.
    std::string CompositorLog() const;

private:
    std::deque<Child> clients_;  // a deque keeps the pointers handed out valid
};

class SwayTest : public WaylandTest {
protected:
    SwayOptions swayOptions;  // set in a derived fixture's constructor
    CompositorSession& sway = session;

    void SetUp() override;

    // Starts foot, a native Wayland terminal running the command (/bin/sh when none), and
    // waits until sway shows it; being the newest window, it has the keyboard focus. Null
    // (failure recorded) otherwise.
    Child* StartTerminal(const std::vector<std::string>& command = {});
};

class MutterTest : public WaylandTest {
protected:
    CompositorSession& mutter = session;

    void SetUp() override;
};

class KwinTest : public WaylandTest {
protected:
    CompositorSession& kwin = session;

    void SetUp() override;
};
