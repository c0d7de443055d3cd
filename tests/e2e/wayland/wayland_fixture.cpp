// GoogleTest fixtures for end-to-end tests on a headless compositor.
#include "wayland_fixture.h"

#include <unistd.h>  // for readlink

#include "temp_dir.h"
#include "text_file.h"
#include "x_server.h"  // for StopChild

// Set-up has two stages: the base makes the directory and the user, then a derived fixture starts
// its compositor in the one session object that its own reference names. Clients go into a list,
// and tear-down undoes all this in reverse: clients, compositor, directory. A skip or fatal
// failure in the base only returns from the base, so each derived set-up looks for one before it
// goes on.
constexpr Millis kReadyTimeout{20'000};
constexpr Millis kClientStopGrace{5'000};

void WaylandTest::SetUp() {
    if (!InPrivateNamespace()) {
        GTEST_SKIP() << "needs root, to run the compositor as nobody in a private mount and "
                        "network namespace (tests/e2e/wayland/private_namespace)";
    }
    tempDir = MakeTempDir();
    ASSERT_FALSE(tempDir.empty()) << "cannot make a temporary directory";
    ASSERT_TRUE(MakeWaylandUser(tempDir, &session.user))
        << "cannot make the test user's directories";
    // The programs a test runs as the user lie in the build tree, beside the test itself.
    char self[4096] = {};
    // readlink adds no terminator: the zeroed array and the byte held back (4095 of 4096 can be
    // filled) leave one.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    // The check runs as the test user because root's own access says nothing about that user's:
    // one closed directory on the way to the binary is enough to fail it.
    if (!RunToEnd(AsUser(session.user, {"test", "-x", self}), kClientStopGrace)) {
        GTEST_SKIP() << "needs a build tree that uid " << session.user.uid
                     << " can reach, to run the compositor's clients from it (" << self
                     << "): build where every user may enter, not below a private home";
    }
}

void WaylandTest::TearDown() {
    // GoogleTest calls this after a skipped or failed set-up too, so the list may be empty and the
    // compositor never started.
    for (Child& child : clients_) StopChild(&child, kClientStopGrace);
    clients_.clear();
    StopCompositor(&session);
    // The name is still empty when set-up was skipped before the directory was made.
    if (!tempDir.empty()) {
        EXPECT_TRUE(RemoveTempDir(tempDir)) << "cannot remove " << tempDir;
    }
}

std::string WaylandTest::CompositorLog() const { return ReadText(session.logPath); }

void SwayTest::SetUp() {
    WaylandTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(StartSway(&sway, tempDir, swayOptions)) << "sway did not start; its messages:\n"
                                                        << CompositorLog();
    // Without an input device the seat has no pointer, and no client would see a click.
    Child* pointer = SpawnClient({VIRTUAL_POINTER_PATH});
    ASSERT_NE(pointer, nullptr);
    ASSERT_TRUE(WaitForLine(pointer, Stream::kOut, "ready", kReadyTimeout))
        << "no virtual pointer: " << LinesSoFar(*pointer, Stream::kErr);
}

void MutterTest::SetUp() {
    WaylandTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(StartMutter(&mutter, tempDir, 1024, 768)) << "mutter did not start; its messages:\n"
                                                          << CompositorLog();
}

void KwinTest::SetUp() {
    WaylandTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(StartKwin(&kwin, tempDir, 1024, 768)) << "kwin did not start; its messages:\n"
                                                      << CompositorLog();
}

Child* WaylandTest::SpawnClient(const std::vector<std::string>& argv,
                                const std::vector<std::string>& env) {
    // The child gets its place in the list before it is started, so that its address is final; an
    // entry whose start failed stays there and is passed to StopChild as well.
    Child& child = clients_.emplace_back();
    if (!SpawnChild(&child, SessionClient(session, argv, env))) {
        ADD_FAILURE() << "cannot start " << argv.front();
        return nullptr;
    }
    return &child;
}

Child* SwayTest::StartTerminal(const std::vector<std::string>& command) {
    std::vector<std::string> argv = {"foot"};
    // With no command, argv stays just "foot".
    argv.insert(argv.end(), command.begin(), command.end());
    Child* terminal = SpawnClient(argv);
    if (terminal == nullptr) return nullptr;
    if (!WaitForSwayWindow(&sway, "foot", kReadyTimeout)) {
        ADD_FAILURE() << "foot was not shown; it " << DescribeEnd(WaitChild(terminal, Millis(0)))
                      << ", stderr:\n"
                      << LinesSoFar(*terminal, Stream::kErr);
        return nullptr;
    }
    return terminal;
}
