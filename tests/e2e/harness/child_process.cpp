// Child processes for end-to-end tests: spawn with extra environment, read their output lines
// with a deadline, signal them by pid and wait for their end with a deadline.
#include "child_process.h"

#include <errno.h>        // for errno, EINTR
#include <fcntl.h>        // for open, fcntl, O_CLOEXEC
#include <poll.h>         // for poll
#include <signal.h>       // for kill, sigaction, NSIG
#include <stdlib.h>       // for getenv
#include <string.h>       // for strsignal
#include <sys/syscall.h>  // for SYS_pidfd_open
#include <sys/wait.h>     // for waitpid
#include <unistd.h>       // for fork, execve, pipe2, dup2

#include <algorithm>

extern char** environ;

using Clock = std::chrono::steady_clock;

// Without a pidfd the end of a child is noticed by looking again at this interval.
constexpr Millis kReapInterval{10};

static std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        size_t colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) return name;
        dirs.remove_prefix(colon + 1);
    }
}

static std::vector<std::string> MergeEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) merged.emplace_back(*entry);
    for (const std::string& item : extra) {
        std::string_view name(item.data(), item.find('='));
        auto same = std::find_if(merged.begin(), merged.end(), [&](const std::string& old) {
            return old.size() > name.size() && old.compare(0, name.size(), name) == 0 &&
                   old[name.size()] == '=';
        });
        if (same != merged.end()) {
            *same = item;
        } else {
            merged.push_back(item);
        }
    }
    return merged;
}

static std::vector<char*> PointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

static void CloseFd(int* fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

// Cuts complete lines out of the pending bytes.
static void CutLines(ChildPipe* pipe) {
    size_t start = 0;
    for (size_t newline; (newline = pipe->pending.find('\n', start)) != std::string::npos;
         start = newline + 1) {
        pipe->lines.push_back(pipe->pending.substr(start, newline - start));
    }
    pipe->pending.erase(0, start);
}

// Reads what one readable pipe has; at end of stream a last unterminated line counts as a line.
static void ReadPipe(ChildPipe* pipe) {
    char buffer[65536];
    ssize_t n = read(pipe->fd, buffer, sizeof buffer);
    if (n > 0) {
        pipe->pending.append(buffer, static_cast<size_t>(n));
        CutLines(pipe);
        return;
    }
    if (n < 0 && errno == EINTR) return;
    if (!pipe->pending.empty()) pipe->lines.push_back(pipe->pending);
    pipe->pending.clear();
    pipe->closed = true;
    CloseFd(&pipe->fd);
}

// Waits up to `timeout` for output on either pipe or the end of the child, and reads the
// output that came. `timeout` 0 only takes what is there already.
static void Pump(Child* child, Millis timeout) {
    pollfd fds[3];
    ChildPipe* pipes[2] = {&child->out, &child->err};
    nfds_t count = 0;
    for (ChildPipe* pipe : pipes) {
        if (pipe->fd >= 0) fds[count++] = {pipe->fd, POLLIN, 0};
    }
    bool watchEnd = child->pidFd >= 0 && child->end.kind == ChildEnd::kRunning;
    if (watchEnd) fds[count++] = {child->pidFd, POLLIN, 0};
    int wait = static_cast<int>(std::min<Millis::rep>(timeout.count(), 60'000));
    if (!watchEnd && child->end.kind == ChildEnd::kRunning) {
        wait = std::min(wait, static_cast<int>(kReapInterval.count()));
    }
    if (poll(fds, count, wait) <= 0) return;
    nfds_t index = 0;
    for (ChildPipe* pipe : pipes) {
        if (pipe->fd < 0) continue;
        if (fds[index].revents != 0) ReadPipe(pipe);
        ++index;
    }
}

static bool TryReap(Child* child, int flags) {
    if (child->pid < 0 || child->end.kind != ChildEnd::kRunning) return true;
    int status = 0;
    pid_t got;
    do {
        got = waitpid(child->pid, &status, flags);
    } while (got < 0 && errno == EINTR);
    if (got != child->pid) return false;
    if (WIFEXITED(status)) {
        child->end = {ChildEnd::kExited, WEXITSTATUS(status)};
    } else {
        child->end = {ChildEnd::kSignaled, WTERMSIG(status)};
    }
    CloseFd(&child->pidFd);
    return true;
}

// Takes whatever output is still buffered in the pipes without waiting for more.
static void DrainPipes(Child* child) {
    for (int round = 0; round < 64 && (child->out.fd >= 0 || child->err.fd >= 0); ++round) {
        size_t before = child->out.pending.size() + child->out.lines.size() +
                        child->err.pending.size() + child->err.lines.size();
        bool openBefore = child->out.fd >= 0 || child->err.fd >= 0;
        Pump(child, Millis(0));
        size_t after = child->out.pending.size() + child->out.lines.size() +
                       child->err.pending.size() + child->err.lines.size();
        bool openAfter = child->out.fd >= 0 || child->err.fd >= 0;
        if (before == after && openBefore == openAfter) break;
    }
}

bool SpawnChild(Child* child, const SpawnOptions& options) {
    *child = Child();
    if (options.argv.empty()) return false;
    std::string program = FindProgram(options.argv[0]);
    std::vector<std::string> argvStrings = options.argv;
    std::vector<std::string> envStrings = MergeEnvironment(options.env);
    std::vector<char*> argv = PointersTo(argvStrings);
    std::vector<char*> envp = PointersTo(envStrings);

    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    int devNullIn = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int uncaptured =
        options.outputFile.empty()
            ? open("/dev/null", O_WRONLY | O_CLOEXEC)
            : open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    bool ok = devNullIn >= 0 && uncaptured >= 0;
    if (ok && options.captureOutput) {
        ok = pipe2(outPipe, O_CLOEXEC) == 0 && pipe2(errPipe, O_CLOEXEC) == 0;
    }
    pid_t pid = ok ? fork() : -1;
    if (pid == 0) {
        // Only async-signal-safe calls from here to execve.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &action, nullptr);
        action.sa_handler = SIG_IGN;
        for (int sig : options.ignoredSignals) sigaction(sig, &action, nullptr);
        dup2(devNullIn, 0);
        dup2(options.captureOutput ? outPipe[1] : uncaptured, 1);
        dup2(options.captureOutput ? errPipe[1] : uncaptured, 2);
        if (options.passFd == 3) {
            fcntl(3, F_SETFD, 0);
        } else if (options.passFd >= 0) {
            dup2(options.passFd, 3);
        }
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    CloseFd(&devNullIn);
    CloseFd(&uncaptured);
    CloseFd(&outPipe[1]);
    CloseFd(&errPipe[1]);
    if (pid < 0) {
        CloseFd(&outPipe[0]);
        CloseFd(&errPipe[0]);
        return false;
    }
    child->pid = pid;
    child->pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    child->out.fd = outPipe[0];
    child->err.fd = errPipe[0];
    child->out.closed = !options.captureOutput;
    child->err.closed = !options.captureOutput;
    return true;
}

bool ReadLine(Child* child, Stream stream, std::string* line, Millis timeout) {
    ChildPipe* pipe = stream == Stream::kOut ? &child->out : &child->err;
    Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        if (pipe->nextLine < pipe->lines.size()) {
            *line = pipe->lines[pipe->nextLine++];
            return true;
        }
        if (pipe->closed) return false;
        Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        Pump(child, std::chrono::ceil<Millis>(deadline - now));
        TryReap(child, WNOHANG);
    }
}

bool WaitForLine(Child* child, Stream stream, std::string_view text, Millis timeout,
                 std::string* line) {
    Clock::time_point deadline = Clock::now() + timeout;
    std::string got;
    while (true) {
        Millis left = std::chrono::ceil<Millis>(deadline - Clock::now());
        if (!ReadLine(child, stream, &got, std::max(left, Millis(0)))) return false;
        if (got.find(text) != std::string::npos) {
            if (line != nullptr) *line = got;
            return true;
        }
    }
}

std::string LinesSoFar(const Child& child, Stream stream) {
    const ChildPipe& pipe = stream == Stream::kOut ? child.out : child.err;
    std::string joined;
    for (const std::string& line : pipe.lines) joined += line + "\n";
    return joined + pipe.pending;
}

bool SignalChild(Child* child, int signal) {
    if (child->pid < 0 || child->end.kind != ChildEnd::kRunning) return false;
    // Not reaped yet, so the pid is still this child's (at worst a zombie).
    return kill(child->pid, signal) == 0;
}

ChildEnd WaitChild(Child* child, Millis timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    while (!TryReap(child, WNOHANG)) {
        Clock::time_point now = Clock::now();
        if (now >= deadline) return child->end;
        Pump(child, std::chrono::ceil<Millis>(deadline - now));
    }
    DrainPipes(child);
    return child->end;
}

void EndChild(Child* child) {
    if (child->pid >= 0 && child->end.kind == ChildEnd::kRunning) {
        kill(child->pid, SIGKILL);
        TryReap(child, 0);
    }
    DrainPipes(child);
    CloseFd(&child->out.fd);
    CloseFd(&child->err.fd);
    CloseFd(&child->pidFd);
}

std::string DescribeEnd(const ChildEnd& end) {
    switch (end.kind) {
        case ChildEnd::kExited:
            return "exited with status " + std::to_string(end.code);
        case ChildEnd::kSignaled:
            return "killed by signal " + std::to_string(end.code) + " (" + strsignal(end.code) +
                   ")";
        case ChildEnd::kRunning:
            break;
    }
    return "still running";
}
