// The process exit list: routines that run once at every end of the process
// that can be caught (return from main, exit(), and every signal whose default
// ends the process, apart from those that report a fault of the program).
#include "core/dos_exit_list.h"

#include <fcntl.h>    // for O_CLOEXEC, O_NONBLOCK
#include <pthread.h>  // for pthread_sigmask
#include <unistd.h>   // for pipe2, write, _exit

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>  // for atexit

#include "pm.h"

// With the real-time signals, every signal that ends a process by default and
// can be caught, apart from SIGPIPE (ignored, below) and those that report a
// fault of the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
// SIGSYS, SIGABRT): after such a fault the process's state cannot be trusted.
static constexpr int kEndingSignals[] = {SIGTERM, SIGINT,  SIGHUP,    SIGQUIT,  SIGUSR1,
                                         SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,  SIGIO,
                                         SIGPWR,  SIGXCPU, SIGXFSZ,   SIGSTKFLT};
static constexpr int kMaxRoutines = 8;

// Termination codes handed to the routines.
static constexpr ULONG TC_EXIT = 0;
static constexpr ULONG TC_KILLPROCESS = 3;

// The routines run once: the first end to start them wins, every later one
// (a signal during exit(), exit() called from a routine) finds them started.
enum ExitListPhase : int { kNotRun, kRunning, kRan };

// Everything here is read by the signal handler, hence lock-free atomics.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<PFNEXITLIST>::is_always_lock_free);

struct ExitList {
    std::atomic<PFNEXITLIST> routines[kMaxRoutines];
    std::atomic<int> count;
    std::atomic<int> phase;
    std::atomic<int> current;  // index of the routine running now, -1 when none
    std::atomic<bool> loopActive;
    std::atomic<int> pipeRead;
    std::atomic<int> pipeWrite;
    bool installed;  // handlers and atexit are in place (normal context only)
};

static ExitList exitList = {{}, 0, kNotRun, -1, false, -1, -1, false};

// The first ending signal caught; 0 while none has arrived.
static volatile sig_atomic_t pendingSignal = 0;

static void EndingSignalSet(sigset_t* set) {
    sigemptyset(set);
    for (int signo : kEndingSignals) sigaddset(set, signo);
    for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) sigaddset(set, signo);
}

// A signal that a shell's background job inherits as ignored without anyone
// asking (SIGINT, SIGQUIT), or SIGTERM: caught whatever was inherited.
static bool CaughtEvenIfIgnored(int signo) {
    return signo == SIGTERM || signo == SIGINT || signo == SIGQUIT;
}

// Diagnostics written to a closed pipe must not end the program: the write
// fails with EPIPE instead, and a failed diagnostic changes nothing. Set at
// load, before the first line can be written.
__attribute__((constructor)) static void IgnoreBrokenPipes() {
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

static void MakePipe() {
    if (exitList.pipeRead.load() >= 0) return;
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
    exitList.pipeWrite.store(fds[1]);
    exitList.pipeRead.store(fds[0]);
}

static void RunRoutines(ULONG termCode) {
    int expected = kNotRun;
    if (!exitList.phase.compare_exchange_strong(expected, kRunning)) return;
    int count = exitList.count.load();
    for (int i = 0; i < count; ++i) {
        exitList.current.store(i);
        exitList.routines[i].load()(termCode);
    }
    exitList.current.store(-1);
    exitList.phase.store(kRan);
}

// Ends the process by signo with its default action. Async-signal-safe; works
// both inside the handler (where signo is blocked) and in normal context.
[[noreturn]] static void EndBySignal(int signo) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signo, &action, nullptr);
    raise(signo);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signo);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + signo);
}

static void OnEndingSignal(int signo) {
    int savedErrno = errno;
    if (pendingSignal == 0) pendingSignal = signo;
    int phase = exitList.phase.load();
    if (phase == kRan) EndBySignal(signo);
    if (phase == kRunning) {
        // An exit under way in normal context finishes its routines, then
        // ends by the pending signal.
        errno = savedErrno;
        return;
    }
    if (exitList.loopActive.load()) {
        char byte = 0;
        ssize_t written = write(exitList.pipeWrite.load(), &byte, 1);
        static_cast<void>(written);  // a full pipe is already readable
        errno = savedErrno;
        return;
    }
    RunRoutines(TC_KILLPROCESS);
    EndBySignal(pendingSignal);
}

static void RunAtExit() {
    RunRoutines(TC_EXIT);
    if (pendingSignal != 0) EndBySignal(pendingSignal);
}

static void InstallHandlers() {
    MakePipe();
    struct sigaction action = {};
    action.sa_handler = OnEndingSignal;
    action.sa_flags = SA_RESTART;
    EndingSignalSet(&action.sa_mask);
    // Set even where SIGINT or SIGQUIT was inherited as ignored: a background
    // process must still run its routines when it is interrupted. Any other
    // signal inherited as ignored stays ignored: whoever started the process
    // asked for that, as nohup does for SIGHUP.
    for (int signo = 1; signo < NSIG; ++signo) {
        if (sigismember(&action.sa_mask, signo) != 1) continue;
        struct sigaction inherited = {};
        sigaction(signo, nullptr, &inherited);
        if (inherited.sa_handler == SIG_IGN && !CaughtEvenIfIgnored(signo)) continue;
        sigaction(signo, &action, nullptr);
    }
    atexit(RunAtExit);
    exitList.installed = true;
}

static APIRET AddRoutine(PFNEXITLIST routine) {
    if (exitList.phase.load() != kNotRun) return ERROR_INVALID_PARAMETER;
    int count = exitList.count.load();
    for (int i = 0; i < count; ++i) {
        if (exitList.routines[i].load() == routine) return NO_ERROR;
    }
    if (count == kMaxRoutines) return ERROR_NOT_ENOUGH_MEMORY;
    exitList.routines[count].store(routine);
    exitList.count.store(count + 1);
    if (!exitList.installed) InstallHandlers();
    return NO_ERROR;
}

// A routine says it is done; valid only from the routine that is running.
static APIRET RoutineDone(PFNEXITLIST routine) {
    if (exitList.phase.load() != kRunning) return ERROR_INVALID_PARAMETER;
    int current = exitList.current.load();
    if (current < 0 || exitList.routines[current].load() != routine) {
        return ERROR_INVALID_PARAMETER;
    }
    exitList.current.store(-1);
    return NO_ERROR;
}

int ExitSignalFd() {
    MakePipe();
    return exitList.pipeRead.load();
}

void ExitSignalLoopActive() {
    MakePipe();
    // Without a pipe the loop could not be woken: the handler keeps the work.
    if (exitList.pipeRead.load() >= 0) exitList.loopActive.store(true);
}

bool ExitSignalPending() { return pendingSignal != 0; }

void RunExitListForPendingSignal() {
    RunRoutines(TC_KILLPROCESS);
    EndBySignal(pendingSignal != 0 ? pendingSignal : SIGTERM);
}

extern "C" APIRET DosExitList(ULONG orderCode, PFNEXITLIST routine) {
    if (routine == nullptr) return ERROR_INVALID_PARAMETER;
    if (orderCode == EXLST_EXIT) return RoutineDone(routine);
    if (orderCode != EXLST_ADD) return ERROR_INVALID_PARAMETER;
    // Keep the handler from seeing the table half-updated.
    sigset_t ending;
    sigset_t previous;
    EndingSignalSet(&ending);
    pthread_sigmask(SIG_BLOCK, &ending, &previous);
    APIRET result = AddRoutine(routine);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return result;
}
