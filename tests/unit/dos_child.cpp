// Child processes for the platform tests.
#include "dos_child.h"

#include <fcntl.h>  // for O_CLOEXEC
#include <poll.h>
#include <sys/resource.h>  // for setrlimit(RLIMIT_CORE)
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

extern char** environ;

static void CloseFd(int* fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

bool StartDosChild(const DosChildRequest& request, DosChild* child) {
    // Everything the child needs is built before fork: it only makes system calls after.
    std::vector<char*> argv;
    for (const std::string& arg : request.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
    for (const std::string& entry : request.env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        // Nothing this process ignores (SIGPIPE, say) is passed on unasked.
        for (int signo = 1; signo < NSIG; ++signo) signal(signo, SIG_DFL);
        for (int signo : request.ignoredSignals) signal(signo, SIG_IGN);
        struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(out[0]);
        close(err[0]);
        return false;
    }
    *child = {pid, out[0], err[0]};
    return true;
}

bool ReadDosChildLine(DosChild* child, std::string* line) {
    line->clear();
    for (;;) {
        char c;
        ssize_t got = read(child->out, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        if (c == '\n') return true;
        line->push_back(c);
    }
}

DosChildEnd FinishDosChild(DosChild* child) {
    DosChildEnd end;
    // Both pipes at once, so a child never blocks on one nobody reads.
    while (child->out >= 0 || child->err >= 0) {
        pollfd fds[2] = {{child->out, POLLIN, 0}, {child->err, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        int* streams[2] = {&child->out, &child->err};
        std::string* texts[2] = {&end.out, &end.err};
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0) continue;
            char buffer[4096];
            ssize_t got = read(*streams[i], buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                CloseFd(streams[i]);
            }
        }
    }
    CloseFd(&child->out);
    CloseFd(&child->err);
    while (waitpid(child->pid, &end.status, 0) < 0 && errno == EINTR) {
    }
    child->pid = -1;
    return end;
}

std::string DescribeStatus(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}
