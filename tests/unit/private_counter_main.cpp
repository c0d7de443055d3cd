// Test entry that runs the tests on a shared counter of their own.
//
// The counter library maps the counter of the user's desktop as soon as it is
// loaded, before main. So that tests run side by side never see each other's
// hook or count (nor a real desktop's), this entry makes a private runtime
// directory, starts the test program afresh with it, and removes it after.
#include <gtest/gtest.h>
#include <sys/wait.h>  // for waitpid
#include <unistd.h>    // for fork, execv

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

static constexpr const char* kPrivateMark = "BUSYBAR_TEST_PRIVATE_COUNTER";

// Runs this program again in a child with a private XDG_RUNTIME_DIR and
// returns its status in the shell's manner.
static int RunWithPrivateCounter(char** argv) {
    char dir[] = "/tmp/busybar-test-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const pid_t child = fork();
    if (child == 0) {
        setenv("XDG_RUNTIME_DIR", dir, 1);
        setenv(kPrivateMark, dir, 1);
        execv("/proc/self/exe", argv);
        std::perror("execv");
        _exit(127);
    }
    int status = 0;
    const bool waited = child > 0 && waitpid(child, &status, 0) == child;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    if (!waited) return 1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

int main(int argc, char** argv) {
    if (std::getenv(kPrivateMark) == nullptr) return RunWithPrivateCounter(argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
