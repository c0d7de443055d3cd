// Processes sharing the counter: what one process installs, counts and clears
// is seen by the others of the same user and display, it is refused when it
// is not safely the user's own, and nothing of it outlives its last holder.
#include <fcntl.h>  // for open
#include <gtest/gtest.h>
#include <poll.h>      // for waiting on a client's answer
#include <signal.h>    // for kill
#include <sys/mman.h>  // for shm_unlink
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>   // for isalnum
#include <cstddef>  // for offsetof
#include <deque>
#include <filesystem>  // for removing the test's directory
#include <optional>
#include <string>
#include <vector>

#include "counter_state.h"

extern char** environ;

namespace {

// A client that has not answered by then is taken as hung.
constexpr int kAnswerDeadlineMs = 20000;

// A user id that is not ours, for objects of another user.
constexpr uid_t kOtherUser = 65534;

// One process running the counter_client helper.
struct Client {
    pid_t pid = -1;
    int in = -1;          // its standard input
    int out = -1;         // its standard output
    std::string pending;  // output read but not yet taken as a line
    std::string errPath;  // where its standard error goes
};

// How a client is started.
struct Launch {
    std::optional<std::string> runtimeDir;  // XDG_RUNTIME_DIR; unset when empty
    std::optional<std::string> display;     // DISPLAY; unset when empty
    unsigned anchor = 0x100;                // the anchor block its platform reports
    mode_t umask = 022;                     // the file mode creation mask it starts with
    std::optional<std::string> waylandDisplay = std::nullopt;  // WAYLAND_DISPLAY; unset when empty
};

// What a counter object holds, read straight from its file.
struct ObjectView {
    bool exists = false;
    struct stat info {};
    uint32_t hookInstalled = 0;
    uint32_t eventCount = 0;
};

ObjectView ViewObject(const std::string& path) {
    ObjectView view;
    if (lstat(path.c_str(), &view.info) != 0) return view;
    view.exists = true;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return view;
    if (view.info.st_size >= static_cast<off_t>(sizeof(CounterState))) {
        EXPECT_EQ(pread(fd, &view.hookInstalled, sizeof view.hookInstalled,
                        offsetof(CounterState, hookInstalled)),
                  static_cast<ssize_t>(sizeof view.hookInstalled));
        EXPECT_EQ(
            pread(fd, &view.eventCount, sizeof view.eventCount, offsetof(CounterState, eventCount)),
            static_cast<ssize_t>(sizeof view.eventCount));
    }
    close(fd);
    return view;
}

// The result part of a client's answer.
std::string Result(const std::string& answer) { return answer.substr(0, answer.find(" | ")); }

bool MadeCall(const std::string& answer, const std::string& call) {
    return answer.find(" | " + call) != std::string::npos;
}

// A test name made of a case's description.
std::string CaseName(const char* what) {
    std::string name;
    for (const char* c = what; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    }
    return name;
}

std::string ReadFile(const std::string& path) {
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    close(fd);
    return text;
}

class CounterSharing : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/busyhook-sharing-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        runDir_ = root_ + "/run";
        ASSERT_EQ(mkdir(runDir_.c_str(), 0700), 0);
    }

    void TearDown() override {
        for (Client& client : clients_) {
            if (client.pid > 0) {
                kill(client.pid, SIGKILL);
                waitpid(client.pid, nullptr, 0);
            }
            CloseFds(client);
        }
        for (const std::string& name : shmNames_) shm_unlink(name.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // A client of this test's desktop: its own runtime directory and display :5.
    Launch Here() const { return Launch{runDir_, ":5"}; }

    std::string CounterPath() const { return runDir_ + "/busyhook-5"; }

    // Forks every client first and lets them all exec at once when `together`.
    std::vector<Client*> StartAll(const std::vector<Launch>& launches, bool together) {
        int gate[2] = {-1, -1};
        if (together && pipe2(gate, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe2 failed";
        std::vector<Client*> started;
        for (const Launch& launch : launches) started.push_back(Fork(launch, gate));
        if (together) {
            close(gate[0]);
            close(gate[1]);  // end of file at the gate: every client goes on
        }
        for (Client* client : started) EXPECT_EQ(ReadLine(*client), "ready");
        return started;
    }

    Client& Start(const Launch& launch) { return *StartAll({launch}, false).front(); }

    std::string Ask(Client& client, const std::string& command) {
        Send(client, command);
        return ReadLine(client);
    }

    // A command whose answer is read later, so that several clients run theirs at once.
    void Send(Client& client, const std::string& command) {
        std::string line = command + "\n";
        EXPECT_EQ(write(client.in, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }

    // Ends a client as a normal exit does and returns its exit status.
    int Quit(Client& client) {
        CloseFds(client);
        int status = 0;
        waitpid(client.pid, &status, 0);
        client.pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void KillHard(Client& client) {
        kill(client.pid, SIGKILL);
        waitpid(client.pid, nullptr, 0);
        client.pid = -1;
        CloseFds(client);
    }

    // Removes a shared memory object at the end of the test.
    void ForgetShmAtEnd(const std::string& name) { shmNames_.push_back(name); }

    std::string root_;    // the test's directory, removed at the end
    std::string runDir_;  // a private runtime directory inside it

    // One line of the client's output; "<eof>" when it ended, "<hung>" when it
    // did not answer in time.
    std::string ReadLine(Client& client) {
        for (;;) {
            size_t end = client.pending.find('\n');
            if (end != std::string::npos) {
                std::string line = client.pending.substr(0, end);
                client.pending.erase(0, end + 1);
                return line;
            }
            pollfd waiting{client.out, POLLIN, 0};
            if (poll(&waiting, 1, kAnswerDeadlineMs) != 1) {
                ADD_FAILURE() << "client " << client.pid << " did not answer";
                return "<hung>";
            }
            char buffer[512];
            ssize_t got = read(client.out, buffer, sizeof buffer);
            if (got <= 0) return "<eof>";
            client.pending.append(buffer, static_cast<size_t>(got));
        }
    }

private:
    Client* Fork(const Launch& launch, const int gate[2]) {
        clients_.push_back(Client{});
        Client& client = clients_.back();
        client.errPath = root_ + "/client" + std::to_string(clients_.size()) + ".err";
        std::vector<std::string> variables;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            std::string text(*variable);
            if (text.rfind("XDG_RUNTIME_DIR=", 0) != 0 && text.rfind("DISPLAY=", 0) != 0 &&
                text.rfind("WAYLAND_DISPLAY=", 0) != 0) {
                variables.push_back(text);
            }
        }
        if (launch.runtimeDir) variables.push_back("XDG_RUNTIME_DIR=" + *launch.runtimeDir);
        if (launch.display) variables.push_back("DISPLAY=" + *launch.display);
        if (launch.waylandDisplay) variables.push_back("WAYLAND_DISPLAY=" + *launch.waylandDisplay);
        std::vector<char*> envp;
        for (std::string& text : variables) envp.push_back(text.data());
        envp.push_back(nullptr);
        std::string anchor = std::to_string(launch.anchor);
        char* argv[] = {const_cast<char*>(COUNTER_CLIENT), anchor.data(), nullptr};

        int toClient[2], fromClient[2];
        if (pipe2(toClient, O_CLOEXEC) != 0 || pipe2(fromClient, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe2 failed";
            return &client;
        }
        int err = open(client.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_t pid = fork();
        if (pid == 0) {
            umask(launch.umask);
            if (gate[1] >= 0) {
                close(gate[1]);
                char byte;
                while (read(gate[0], &byte, 1) > 0) {
                }
            }
            dup2(toClient[0], 0);
            dup2(fromClient[1], 1);
            dup2(err, 2);
            execve(COUNTER_CLIENT, argv, envp.data());
            _exit(127);
        }
        close(toClient[0]);
        close(fromClient[1]);
        close(err);
        client.pid = pid;
        client.in = toClient[1];
        client.out = fromClient[0];
        return &client;
    }

    static void CloseFds(Client& client) {
        if (client.in >= 0) close(client.in);
        if (client.out >= 0) close(client.out);
        client.in = client.out = -1;
    }

    std::deque<Client> clients_;  // a deque: tests keep references to its clients
    std::vector<std::string> shmNames_;
};

// Regression: the count was one for all, cleared by whichever copy read it, so a
// copy saw nothing of a period whose input another copy had taken.
TEST_F(CounterSharing, EachCopyCountsFromItsOwnClear) {
    Client& first = Start(Launch{runDir_, ":5", 0xa1});
    std::string init = Ask(first, "init");
    EXPECT_EQ(Result(init), "1");
    EXPECT_TRUE(MadeCall(init, "WinSetHook(0xa1, 0x0, 1, 0x500)")) << init;
    EXPECT_FALSE(MadeCall(init, "WinReportHookSource(")) << init;
    EXPECT_EQ(Ask(first, "press 3"), "done");

    // A copy counts from its start; the hook is installed already: nothing is asked for,
    // but the platform says which source counts, as it did for the holder.
    Client& second = Start(Launch{runDir_, ":5", 0xb2});
    EXPECT_EQ(Ask(second, "count"), "0");
    init = Ask(second, "init");
    EXPECT_EQ(Result(init), "1");
    EXPECT_FALSE(MadeCall(init, "WinSetHook(")) << init;
    EXPECT_TRUE(MadeCall(init, "WinReportHookSource(0xb2, 1)")) << init;
    EXPECT_EQ(Ask(first, "press 2"), "done");
    EXPECT_EQ(Ask(second, "count"), "2");
    EXPECT_EQ(Ask(second, "clear"), "done");
    EXPECT_EQ(Ask(second, "count"), "0");
    EXPECT_EQ(Ask(first, "count"), "5") << "another copy's clear took this copy's count";
    EXPECT_EQ(Ask(first, "clear"), "done");
    EXPECT_EQ(Ask(first, "press 1"), "done");
    EXPECT_EQ(Ask(first, "count"), "1");
    EXPECT_EQ(Ask(second, "count"), "1");

    // Only the holder releases, with its own handles.
    EXPECT_EQ(Ask(second, "kill"), "1");
    std::string kill = Ask(first, "kill");
    EXPECT_EQ(Result(kill), "1");
    EXPECT_TRUE(MadeCall(kill, "WinReleaseHook(0xa1, 0x0, 1, 0x500)")) << kill;

    ObjectView counter = ViewObject(CounterPath());
    ASSERT_TRUE(counter.exists);
    EXPECT_TRUE(S_ISREG(counter.info.st_mode));
    EXPECT_EQ(counter.info.st_mode & 0777, 0600u);
    EXPECT_EQ(counter.info.st_size, static_cast<off_t>(sizeof(CounterState)));
    EXPECT_EQ(counter.hookInstalled, 0u);
    EXPECT_EQ(counter.eventCount, 6u) << "the shared count only grows";
    EXPECT_EQ(Quit(first), 0);
    EXPECT_EQ(Quit(second), 0);
    EXPECT_EQ(ReadFile(first.errPath) + ReadFile(second.errPath), "");
}

// Regression: a copy that did not install the hook released it for everybody
// and cleared the flag, so the next copy installed a second hook beside the
// live one, and every key counted twice.
TEST_F(CounterSharing, KillInACopyWithoutTheHookReleasesNothing) {
    Client& holder = Start(Launch{runDir_, ":5", 0xa1});
    EXPECT_EQ(Result(Ask(holder, "init")), "1");
    Client& other = Start(Here());
    EXPECT_EQ(Result(Ask(other, "init")), "1");
    EXPECT_EQ(Ask(other, "kill"), "1");  // and no platform call made
    EXPECT_EQ(ViewObject(CounterPath()).hookInstalled, 1u);

    Client& later = Start(Here());
    std::string init = Ask(later, "init");
    EXPECT_FALSE(MadeCall(init, "WinSetHook(")) << init;
    EXPECT_EQ(Ask(later, "press 1"), "nohook");
    EXPECT_EQ(Ask(holder, "press 5"), "done");
    EXPECT_EQ(Ask(later, "count"), "5");
    // Having killed, the other copy takes nothing over.
    EXPECT_FALSE(MadeCall(Ask(other, "count"), "WinSetHook("));
}

// How the copy holding the hook goes away.
struct HolderEnd {
    const char* what;
    bool killsFirst;  // calls BusyBarKill before it ends
    bool sigkill;     // ends by SIGKILL, running nothing
};

void PrintTo(const HolderEnd& c, std::ostream* out) { *out << c.what; }

class HolderEnding : public CounterSharing, public ::testing::WithParamInterface<HolderEnd> {};

// Regression: once the copy that installed the hook had gone, the others
// counted nothing for the rest of their lives.
TEST_P(HolderEnding, AnotherCopyTakesTheHookOverAtItsNextRead) {
    const HolderEnd& ending = GetParam();
    Client& holder = Start(Launch{runDir_, ":5", 0xa1});
    EXPECT_EQ(Result(Ask(holder, "init")), "1");
    Client& heir = Start(Launch{runDir_, ":5", 0xb2});
    EXPECT_FALSE(MadeCall(Ask(heir, "init"), "WinSetHook("));
    Client& reader = Start(Here());  // never calls BusyBarInit: never holds the hook
    EXPECT_EQ(Ask(holder, "press 2"), "done");

    if (ending.killsFirst) {
        EXPECT_EQ(Result(Ask(holder, "kill")), "1");
    }
    if (ending.sigkill) {
        KillHard(holder);
    } else {
        EXPECT_EQ(Quit(holder), 0);
    }
    EXPECT_FALSE(MadeCall(Ask(reader, "count"), "WinSetHook("));

    std::string count = Ask(heir, "count");
    EXPECT_EQ(Result(count), "2");
    EXPECT_TRUE(MadeCall(count, "WinSetHook(0xb2, 0x0, 1, 0x500)")) << count;
    EXPECT_EQ(ViewObject(CounterPath()).hookInstalled, 1u);
    EXPECT_EQ(Ask(heir, "press 4"), "done");
    EXPECT_EQ(Ask(heir, "count"), "6");
    EXPECT_EQ(Ask(reader, "count"), "6");
    // Taken over once: a later copy finds it held.
    Client& later = Start(Here());
    EXPECT_FALSE(MadeCall(Ask(later, "init"), "WinSetHook("));
    EXPECT_TRUE(MadeCall(Ask(heir, "kill"), "WinReleaseHook(0xb2, 0x0, 1, 0x500)"));
}

INSTANTIATE_TEST_SUITE_P(Ends, HolderEnding,
                         ::testing::Values(HolderEnd{"KillThenExit", true, false},
                                           HolderEnd{"ExitWithoutKill", false, false},
                                           HolderEnd{"Sigkill", false, true}),
                         [](const auto& param) { return std::string(param.param.what); });

TEST_F(CounterSharing, AfterEveryHolderWasKilledTheNextStartsFromZero) {
    Client& installer = Start(Here());
    EXPECT_EQ(Result(Ask(installer, "init")), "1");
    EXPECT_EQ(Ask(installer, "press 5"), "done");
    Client& holder = Start(Here());
    KillHard(installer);
    KillHard(holder);
    ObjectView stale = ViewObject(CounterPath());
    ASSERT_EQ(stale.hookInstalled, 1u);
    ASSERT_EQ(stale.eventCount, 5u);

    Client& next = Start(Here());
    ObjectView fresh = ViewObject(CounterPath());
    EXPECT_EQ(fresh.hookInstalled, 0u);
    EXPECT_EQ(fresh.eventCount, 0u);
    EXPECT_EQ(Ask(next, "count"), "0");
    EXPECT_TRUE(MadeCall(Ask(next, "init"), "WinSetHook("));
}

TEST_F(CounterSharing, InstallerKilledWhileAnotherHoldsItIsReplaced) {
    Client& installer = Start(Here());
    EXPECT_EQ(Result(Ask(installer, "init")), "1");
    EXPECT_EQ(Ask(installer, "press 4"), "done");
    Client& holder = Start(Here());
    EXPECT_FALSE(MadeCall(Ask(holder, "init"), "WinSetHook("));
    KillHard(installer);
    ASSERT_EQ(ViewObject(CounterPath()).hookInstalled, 1u);

    Client& third = Start(Here());
    std::string init = Ask(third, "init");
    EXPECT_EQ(Result(init), "1");
    EXPECT_TRUE(MadeCall(init, "WinSetHook(")) << init;
    EXPECT_EQ(Ask(third, "press 2"), "done");
    EXPECT_EQ(ViewObject(CounterPath()).eventCount, 6u);
    // The new installer is alive: the holder asks for nothing.
    EXPECT_FALSE(MadeCall(Ask(holder, "init"), "WinSetHook("));
    EXPECT_EQ(Ask(holder, "count"), "2");
}

TEST_F(CounterSharing, ClientsStartingTogetherAgreeOnOneCounterAndOneHook) {
    const std::vector<Launch> four(4, Here());
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<Client*> clients = StartAll(four, true);
        // Asked at once, exactly one installs.
        for (Client* client : clients) Send(*client, "init");
        int installed = 0;
        Client* holder = nullptr;
        for (Client* client : clients) {
            if (MadeCall(ReadLine(*client), "WinSetHook(")) {
                ++installed;
                holder = client;
            }
        }
        ASSERT_EQ(installed, 1);
        EXPECT_EQ(Ask(*holder, "press 1"), "done");
        for (Client* client : clients) EXPECT_EQ(Ask(*client, "count"), "1");
        // Every round ends with all of them killed, so the next starts afresh.
        for (Client* client : clients) KillHard(*client);
    }
}

TEST_F(CounterSharing, ClientsStartingTogetherKeepACounterInUse) {
    Client& holder = Start(Here());
    EXPECT_EQ(Result(Ask(holder, "init")), "1");
    EXPECT_EQ(Ask(holder, "press 7"), "done");
    const std::vector<Launch> four(4, Here());
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<Client*> clients = StartAll(four, true);
        // Not zeroed by the starters; each of them counts from its own start.
        EXPECT_EQ(ViewObject(CounterPath()).eventCount, 7u + static_cast<uint32_t>(round));
        EXPECT_EQ(Ask(holder, "press 1"), "done");
        for (Client* client : clients) EXPECT_EQ(Ask(*client, "count"), "1");
        for (Client* client : clients) KillHard(*client);
    }
    EXPECT_EQ(Ask(holder, "count"), "15");
}

TEST_F(CounterSharing, DisplaysOfOneUserHaveTheirOwnCounters) {
    Client& installer = Start(Launch{runDir_, ":1"});
    EXPECT_EQ(Result(Ask(installer, "init")), "1");
    const struct {
        std::optional<std::string> display;
        const char* count;
    } cases[] = {
        {":1.0", "2"},        {"unix:1", "2"},     {":01", "2"}, {":2", "0"},
        {"otherhost:1", "0"}, {std::nullopt, "0"}, {"", "0"},    {"1", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("DISPLAY " + c.display.value_or("unset"));
        Client& reader = Start(Launch{runDir_, c.display});
        EXPECT_EQ(Ask(installer, "press 2"), "done");
        EXPECT_EQ(Ask(reader, "count"), c.count);
        EXPECT_EQ(Quit(reader), 0);
    }
}

// Two Wayland sessions of one user have no DISPLAY, or the same one through
// Xwayland: their sockets keep them apart.
TEST_F(CounterSharing, WaylandSessionsOfOneUserHaveTheirOwnCounters) {
    auto session = [&](std::optional<std::string> waylandDisplay,
                       std::optional<std::string> display) {
        Launch launch{runDir_, std::move(display)};
        launch.waylandDisplay = std::move(waylandDisplay);
        return launch;
    };
    Client& installer = Start(session("wayland-1", std::nullopt));
    EXPECT_EQ(Result(Ask(installer, "init")), "1");
    const struct {
        std::optional<std::string> waylandDisplay;
        std::optional<std::string> display;
        const char* count;
    } cases[] = {
        {"wayland-1", std::nullopt, "2"},
        {"wayland-1", ":0", "2"},
        {runDir_ + "/wayland-1", std::nullopt, "2"},
        {"wayland-2", std::nullopt, "0"},
        {std::nullopt, std::nullopt, "0"},
        {"", std::nullopt, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("WAYLAND_DISPLAY " + c.waylandDisplay.value_or("unset") + ", DISPLAY " +
                     c.display.value_or("unset"));
        Client& reader = Start(session(c.waylandDisplay, c.display));
        EXPECT_EQ(Ask(installer, "press 2"), "done");
        EXPECT_EQ(Ask(reader, "count"), c.count);
        EXPECT_EQ(Quit(reader), 0);
    }
}

// Each case plants something where one of the objects goes before a client
// starts; the client must not use it, say why in one line and count alone.
struct Plant {
    const char* what;
    const char* object;  // the name that is planted
    const char* reason;  // the end of the diagnostic line
    bool needsRoot;      // making another user's file needs root
    void (*make)(const std::string& path);
};

void PrintTo(const Plant& c, std::ostream* out) { *out << c.what; }

const Plant kPlants[] = {
    {"another user's counter", "busyhook-5", "owned by another user", true,
     [](const std::string& path) {
         int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
         EXPECT_EQ(fchown(fd, kOtherUser, kOtherUser), 0);
         close(fd);
     }},
    {"a symbolic link as the counter", "busyhook-5", "a symbolic link", false,
     [](const std::string& path) {
         std::string target = path + ".target";
         close(open(target.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
         EXPECT_EQ(symlink(target.c_str(), path.c_str()), 0);
     }},
    {"a dangling symbolic link as the counter", "busyhook-5", "a symbolic link", false,
     [](const std::string& path) {
         EXPECT_EQ(symlink((path + ".nowhere").c_str(), path.c_str()), 0);
     }},
    {"a counter of the wrong size", "busyhook-5", "of an unexpected size", false,
     [](const std::string& path) {
         int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
         EXPECT_EQ(write(fd, "1234567", 7), 7);
         close(fd);
     }},
    {"a counter others may read", "busyhook-5", "accessible to group or others", false,
     [](const std::string& path) {
         close(open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
         EXPECT_EQ(chmod(path.c_str(), 0640), 0);
     }},
    {"a directory as the counter", "busyhook-5", "Is a directory", false,
     [](const std::string& path) { EXPECT_EQ(mkdir(path.c_str(), 0700), 0); }},
    {"a symbolic link as the setup lock", "busyhook.setup-5", "a symbolic link", false,
     [](const std::string& path) { EXPECT_EQ(symlink("/tmp", path.c_str()), 0); }},
    {"another user's installer lock", "busyhook.installer-5", "owned by another user", true,
     [](const std::string& path) {
         int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
         EXPECT_EQ(fchown(fd, kOtherUser, kOtherUser), 0);
         close(fd);
     }},
};

class CounterRefusal : public CounterSharing, public ::testing::WithParamInterface<Plant> {};

// Regression: the line said "counting in this process only", yet no hook was
// installed and nothing was counted.
TEST_P(CounterRefusal, IsReportedOnceAndCountingStaysInTheProcess) {
    const Plant& plant = GetParam();
    if (plant.needsRoot && geteuid() != 0) GTEST_SKIP() << "needs root to make another user's file";
    std::string path = runDir_ + "/" + plant.object;
    plant.make(path);
    struct stat before {};
    ASSERT_EQ(lstat(path.c_str(), &before), 0);

    Client& refused = Start(Here());
    Client& beside = Start(Here());
    std::string init = Ask(refused, "init");
    EXPECT_EQ(Result(init), "1");
    EXPECT_TRUE(MadeCall(init, "WinSetHook(0x100, 0x0, 1, 0x500)")) << init;
    EXPECT_EQ(Ask(refused, "init"), "1");
    EXPECT_EQ(Ask(refused, "press 3"), "done");
    EXPECT_EQ(Ask(refused, "count"), "3");
    EXPECT_EQ(Ask(refused, "clear"), "done");
    EXPECT_EQ(Ask(refused, "count"), "0");
    // Another refused copy has a count and a hook of its own.
    EXPECT_EQ(Ask(beside, "count"), "0");
    EXPECT_TRUE(MadeCall(Ask(beside, "init"), "WinSetHook("));
    EXPECT_TRUE(MadeCall(Ask(refused, "kill"), "WinReleaseHook(0x100, 0x0, 1, 0x500)"));
    EXPECT_EQ(Quit(refused), 0);
    EXPECT_EQ(Quit(beside), 0);
    EXPECT_EQ(ReadFile(refused.errPath), "busyhook: shared counter " + path + " refused: " +
                                             plant.reason + "; counting in this process only\n");

    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // A link's target is left as it was.
    struct stat target {};
    if (stat((path + ".target").c_str(), &target) == 0) {
        EXPECT_EQ(target.st_size, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Plants, CounterRefusal, ::testing::ValuesIn(kPlants),
                         [](const auto& param) { return CaseName(param.param.what); });

// Objects made under a strict umask, or left by a copy that ran under one.
struct StrictUmask {
    const char* what;
    mode_t umask;
    bool planted;      // empty objects are made beforehand
    mode_t plantMode;  // with this mode
};

void PrintTo(const StrictUmask& c, std::ostream* out) { *out << c.what; }

const StrictUmask kStrictUmasks[] = {
    {"umask 0277", 0277, false, 0},
    {"umask 0777", 0777, false, 0},
    {"objects left read only", 022, true, 0400},
    {"objects left without any bits", 022, true, 0000},
};

class CounterUmask : public CounterSharing, public ::testing::WithParamInterface<StrictUmask> {};

// Regression: the objects were made 0600 less the umask, and every later start
// was refused with "Permission denied".
TEST_P(CounterUmask, ObjectsAreMadeOrRepairedToMode0600) {
    const StrictUmask& strict = GetParam();
    const std::string objects[] = {CounterPath(), runDir_ + "/busyhook.setup-5",
                                   runDir_ + "/busyhook.installer-5"};
    if (strict.planted) {
        for (const std::string& path : objects) {
            close(open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
            ASSERT_EQ(chmod(path.c_str(), strict.plantMode), 0);
        }
    }
    Launch launch = Here();
    launch.umask = strict.umask;
    Client& first = Start(launch);
    EXPECT_TRUE(MadeCall(Ask(first, "init"), "WinSetHook("));
    Client& second = Start(launch);
    EXPECT_FALSE(MadeCall(Ask(second, "init"), "WinSetHook("));
    EXPECT_EQ(Ask(first, "press 2"), "done");
    EXPECT_EQ(Ask(second, "count"), "2");
    for (const std::string& path : objects) {
        EXPECT_EQ(ViewObject(path).info.st_mode & 0777, 0600u) << path;
    }
    EXPECT_EQ(ReadFile(first.errPath) + ReadFile(second.errPath), "");
}

INSTANTIATE_TEST_SUITE_P(Umasks, CounterUmask, ::testing::ValuesIn(kStrictUmasks),
                         [](const auto& param) { return CaseName(param.param.what); });

// A runtime directory that is not safely the user's own is passed over for
// shared memory, whose object names carry the user id.
struct RuntimeDir {
    const char* what;
    bool needsRoot;
    std::string (*make)(const std::string& root);  // the value of XDG_RUNTIME_DIR
};

void PrintTo(const RuntimeDir& c, std::ostream* out) { *out << c.what; }

const RuntimeDir kUnsuitableDirs[] = {
    {"unset", false, [](const std::string&) { return std::string(); }},
    {"relative", false, [](const std::string&) { return std::string("run"); }},
    {"missing", false, [](const std::string& root) { return root + "/missing"; }},
    {"open to others", false,
     [](const std::string& root) {
         std::string dir = root + "/open";
         EXPECT_EQ(mkdir(dir.c_str(), 0700), 0);
         EXPECT_EQ(chmod(dir.c_str(), 0755), 0);
         return dir;
     }},
    {"a regular file", false,
     [](const std::string& root) {
         std::string file = root + "/file";
         close(open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0700));
         return file;
     }},
    {"a symbolic link", false,
     [](const std::string& root) {
         std::string link = root + "/link";
         EXPECT_EQ(symlink((root + "/run").c_str(), link.c_str()), 0);
         return link;
     }},
    {"another user's", true,
     [](const std::string& root) {
         std::string dir = root + "/theirs";
         EXPECT_EQ(mkdir(dir.c_str(), 0700), 0);
         EXPECT_EQ(chown(dir.c_str(), kOtherUser, kOtherUser), 0);
         return dir;
     }},
};

class UnsuitableRuntimeDir : public CounterSharing,
                             public ::testing::WithParamInterface<RuntimeDir> {};

TEST_P(UnsuitableRuntimeDir, IsPassedOverForSharedMemory) {
    const RuntimeDir& dir = GetParam();
    if (dir.needsRoot && geteuid() != 0) GTEST_SKIP() << "needs root to make another user's dir";
    std::string runtimeDir = dir.make(root_);
    // A display of this test alone, so no real desktop's objects are touched.
    std::string host = "busyhook-test-" + std::to_string(getpid());
    std::string suffix = std::to_string(getuid()) + "-" + host + "-0";
    for (const char* prefix : {"/busyhook-", "/busyhook.setup-", "/busyhook.installer-"}) {
        ForgetShmAtEnd(prefix + suffix);
    }
    Launch launch{runtimeDir.empty() ? std::nullopt : std::optional(runtimeDir), host + ":0"};

    Client& installer = Start(launch);
    EXPECT_EQ(Result(Ask(installer, "init")), "1");
    Client& reader = Start(launch);
    EXPECT_EQ(Ask(installer, "press 1"), "done");
    EXPECT_EQ(Ask(reader, "count"), "1");

    ObjectView counter = ViewObject("/dev/shm/busyhook-" + suffix);
    ASSERT_TRUE(counter.exists);
    EXPECT_EQ(counter.info.st_mode & 0777, 0600u);
    EXPECT_EQ(counter.eventCount, 1u);
    EXPECT_FALSE(ViewObject(runDir_ + "/busyhook-" + host + "-0").exists);
    EXPECT_EQ(ReadFile(installer.errPath), "");
}

INSTANTIATE_TEST_SUITE_P(Dirs, UnsuitableRuntimeDir, ::testing::ValuesIn(kUnsuitableDirs),
                         [](const auto& param) { return CaseName(param.param.what); });

}  // namespace
