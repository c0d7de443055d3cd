// A GoogleTest fixture for end-to-end tests: a temporary directory, a private Xvfb with a
// connection to it, and children that are ended (by pid) and reaped when the test ends.
#include "xvfb_fixture.h"

#include <stdlib.h>  // for unsetenv

#include "temp_dir.h"
#include "text_file.h"
#include "xtest_input.h"

constexpr Millis kReadyTimeout{15'000};
constexpr Millis kChildStopGrace{5'000};

std::string TargetClientPath() { return E2E_TARGET_CLIENT_PATH; }
std::string TonePlayerPath() { return E2E_TONE_PLAYER_PATH; }

void XvfbTest::SetUp() {
    // On a Wayland desktop the platform, in the test and in its children, would
    // choose the compositor over the private X server.
    unsetenv("WAYLAND_DISPLAY");
    tempDir = MakeTempDir();
    ASSERT_FALSE(tempDir.empty()) << "cannot make a temporary directory";
    std::string log = tempDir + "/xvfb.log";
    ASSERT_TRUE(StartXvfb(&server, screenWidth, screenHeight, log))
        << "Xvfb did not start; its messages:\n"
        << ReadText(log);
    ASSERT_TRUE(ConnectDisplay(&display, server.name)) << "cannot connect to " << server.name;
    ASSERT_TRUE(HasXtest(&display)) << "the server has no XTEST 2.2";
}

void XvfbTest::TearDown() {
    for (Child& child : children_) StopChild(&child, kChildStopGrace);
    children_.clear();
    StopChild(&windowManager_, kChildStopGrace);
    DisconnectDisplay(&display);
    StopXvfb(&server);
    EXPECT_TRUE(RemoveTempDir(tempDir)) << "cannot remove " << tempDir;
}

Child* XvfbTest::Spawn(SpawnOptions options) {
    options.env.insert(options.env.begin(), DisplayEnv());
    Child& child = children_.emplace_back();
    if (!SpawnChild(&child, options)) return nullptr;
    return &child;
}

Child* XvfbTest::StartTargetClient(std::vector<std::string> arguments) {
    SpawnOptions options;
    options.argv = {TargetClientPath()};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    Child* client = Spawn(options);
    if (client == nullptr) {
        ADD_FAILURE() << "cannot start " << TargetClientPath();
        return nullptr;
    }
    if (!WaitForLine(client, Stream::kOut, "ready", kReadyTimeout)) {
        ADD_FAILURE() << "the target client did not get ready; it "
                      << DescribeEnd(WaitChild(client, Millis(0))) << ", stderr:\n"
                      << LinesSoFar(*client, Stream::kErr);
        return nullptr;
    }
    return client;
}

bool XvfbTest::StartWindowManager() { return StartOpenbox(&windowManager_, server, &display); }
