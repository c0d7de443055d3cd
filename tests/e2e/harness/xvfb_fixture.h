// A GoogleTest fixture for end-to-end tests: a temporary directory, a private Xvfb with a
// connection to it, and children that are ended (by pid) and reaped when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "child_process.h"
#include "x_display.h"
#include "x_server.h"

// Where the helper programs were built.
std::string TargetClientPath();
std::string TonePlayerPath();

class XvfbTest : public ::testing::Test {
protected:
    // Set these in a derived fixture's constructor for another screen size.
    int screenWidth = 1024;
    int screenHeight = 768;

    std::string tempDir;  // removed with its contents at the end
    XServer server;
    XDisplay display;  // the test's own connection to the server

    void SetUp() override;
    void TearDown() override;

    // "DISPLAY=:N".
    std::string DisplayEnv() const { return "DISPLAY=" + server.name; }

    // Starts a child with DISPLAY set to the test's server (options.env may add more); it is
    // ended at the end of the test if it still runs. Null if it could not be started.
    Child* Spawn(SpawnOptions options);

    // Starts the target client (tests/e2e/harness/target_client.cpp) with these extra
    // arguments and waits for its "ready": its window is mapped and has the focus. Null (with
    // a test failure recorded) if it did not get ready.
    Child* StartTargetClient(std::vector<std::string> arguments = {});

    // Starts openbox and waits until it manages the screen.
    bool StartWindowManager();

private:
    std::deque<Child> children_;  // a deque keeps the pointers handed out valid
    Child windowManager_;
};
