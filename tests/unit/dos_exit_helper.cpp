// Registers exit-list routines and ends in the way its argument names; each
// routine writes a line to standard output when it runs.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>  // for integer_sequence

#include "core/dos_exit_list.h"
#include "pm.h"

// Set by the message loop below just before it hands the ending to the exit list.
static volatile sig_atomic_t inLoop = 0;

// Async-signal-safe line output: routines may run inside a signal handler.
static void Say(std::string_view text, long number1 = -1, long number2 = -1) {
    char line[128];
    size_t at = text.copy(line, 64);
    for (long number : {number1, number2}) {
        if (number < 0) continue;
        line[at++] = ' ';
        at = static_cast<size_t>(std::to_chars(line + at, line + 100, number).ptr - line);
    }
    if (inLoop) {
        std::string_view tag = " loop";
        at += tag.copy(line + at, tag.size());
    }
    line[at++] = '\n';
    ssize_t written = write(STDOUT_FILENO, line, at);
    static_cast<void>(written);
}

// Says it ran with its termination code and the results of saying it is done
// twice (the second must be refused).
static void RoutineA(ULONG termCode) {
    APIRET first = DosExitList(EXLST_EXIT, RoutineA);
    APIRET second = DosExitList(EXLST_EXIT, RoutineA);
    Say("A", static_cast<long>(termCode), static_cast<long>(first));
    Say("A again", static_cast<long>(second));
}

static void RoutineB(ULONG termCode) {
    Say("B", static_cast<long>(termCode), static_cast<long>(DosExitList(EXLST_EXIT, RoutineB)));
}

// A signal arriving while the routines already run for exit().
static void RaisingRoutine(ULONG termCode) {
    Say("R", static_cast<long>(termCode));
    raise(SIGTERM);
    Say("R after raise");
}

template <int N>
static void Numbered(ULONG) {
    Say("N", N);
}

template <int... N>
static void AddNumbered(std::integer_sequence<int, N...>) {
    (Say("add", N, static_cast<long>(DosExitList(EXLST_ADD, Numbered<N>))), ...);
}

static void AddAB() {
    Say("add", static_cast<long>(DosExitList(EXLST_ADD, RoutineA)));
    Say("add", static_cast<long>(DosExitList(EXLST_ADD, RoutineB)));
    Say("add", static_cast<long>(DosExitList(EXLST_ADD, RoutineA)));  // already there
}

// A signal that never arrives (or is never caught) ends the helper by SIGALRM
// after a while instead of leaving the test hanging.
static constexpr unsigned kGiveUpSeconds = 60;

[[noreturn]] static void WaitForSignal() {
    alarm(kGiveUpSeconds);
    Say("ready");
    for (;;) pause();
}

// A message loop in miniature: sleeps on the signal pipe, then hands the
// ending to the exit list in normal context.
[[noreturn]] static void Loop() {
    ExitSignalLoopActive();
    pollfd wake = {ExitSignalFd(), POLLIN, 0};
    if (wake.fd < 0) {
        Say("no signal pipe");
        _exit(4);
    }
    alarm(kGiveUpSeconds);
    Say("ready");
    for (;;) {
        if (poll(&wake, 1, -1) <= 0) continue;
        if (!ExitSignalPending()) {
            Say("woken without a pending signal");
            _exit(4);
        }
        inLoop = 1;
        RunExitListForPendingSignal();
    }
}

int main(int argc, char** argv) {
    std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "wait") {
        AddAB();
        WaitForSignal();
    }
    if (mode == "loop") {
        AddAB();
        Loop();
    }
    if (mode == "exit") {
        AddAB();
        exit(7);
    }
    if (mode == "return") {
        AddAB();
        return 5;
    }
    if (mode == "raise-in-routine") {
        DosExitList(EXLST_ADD, RaisingRoutine);
        DosExitList(EXLST_ADD, RoutineB);
        exit(7);
    }
    if (mode == "broken-pipe") {
        AddAB();
        int fds[2];
        if (pipe(fds) != 0) return 3;
        close(fds[0]);
        const bool failed = write(fds[1], "x", 1) < 0;
        Say("write", failed ? errno : 0);
        exit(7);
    }
    if (mode == "full") {
        AddNumbered(std::make_integer_sequence<int, 9>());
        exit(0);
    }
    return 2;
}
