// A GoogleTest fixture for end-to-end tests on a headless sway.
#include "wayland_fixture.h"

#include <fstream>
#include <sstream>

#include "temp_dir.h"
#include "x_server.h"  // for StopChild

constexpr Millis kReadyTimeout{20'000};
constexpr Millis kClientStopGrace{5'000};

static std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void SwayTest::SetUp() {
    if (!InPrivateNamespace()) {
        GTEST_SKIP() << "needs root, to run the compositor as nobody in a private mount and "
                        "network namespace (tests/e2e/wayland/private_namespace)";
    }
    tempDir = MakeTempDir();
    ASSERT_FALSE(tempDir.empty()) << "cannot make a temporary directory";
    ASSERT_TRUE(StartSway(&sway, tempDir, swayOptions)) << "sway did not start; its messages:\n"
                                                        << ReadText(sway.logPath);
}

void SwayTest::TearDown() {
    for (Child& child : clients_) StopChild(&child, kClientStopGrace);
    clients_.clear();
    StopCompositor(&sway);
    if (!tempDir.empty()) {
        EXPECT_TRUE(RemoveTempDir(tempDir)) << "cannot remove " << tempDir;
    }
}

Child* SwayTest::SpawnClient(const std::vector<std::string>& argv,
                             const std::vector<std::string>& env) {
    Child& child = clients_.emplace_back();
    if (!SpawnChild(&child, SessionClient(sway, argv, env))) {
        ADD_FAILURE() << "cannot start " << argv.front();
        return nullptr;
    }
    return &child;
}

Child* SwayTest::StartTerminal() {
    Child* terminal = SpawnClient({"foot"});
    if (terminal == nullptr) return nullptr;
    if (!WaitForSwayWindow(&sway, "foot", kReadyTimeout)) {
        ADD_FAILURE() << "foot was not shown; it " << DescribeEnd(WaitChild(terminal, Millis(0)))
                      << ", stderr:\n"
                      << LinesSoFar(*terminal, Stream::kErr);
        return nullptr;
    }
    return terminal;
}
