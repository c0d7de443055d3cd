// Keeps a counter object cut short from outside from ending the process.
//
// The hook adds to the shared count with a plain atomic increment, no system
// call, for every input message. Another process (the user's own truncate or
// rm of the object's file, say) may cut the object short between two of them;
// the next touch of the mapping then raises SIGBUS. The handler maps private
// zeroed memory over the guarded mapping, so the access that faulted is made
// again there and completes, and the next period sees the loss and joins the
// object at its name again. Only mmap is called in the handler: a bare system
// call, as libwayland-server does for a client's shared memory cut short.
#include "mapping_guard.h"

#include <signal.h>    // for sigaction
#include <sys/mman.h>  // for mmap

#include <atomic>
#include <cstdint>  // for uintptr_t

struct Guard {
    std::atomic<uintptr_t> start;  // the guarded mapping; 0 when none
    std::atomic<size_t> length;
    std::atomic<bool> lost;  // a fault replaced it with private memory
    bool installed;          // the handler is ours; `previous` is what it replaced
    struct sigaction previous;
};

static_assert(std::atomic<uintptr_t>::is_always_lock_free &&
                  std::atomic<size_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "read in a signal handler");

static constinit Guard guard{0, 0, false, false, {}};

static bool InGuardedMapping(const void* address) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    const uintptr_t start = guard.start.load(std::memory_order_acquire);
    return start != 0 && at >= start && at - start < guard.length.load(std::memory_order_acquire);
}

// A fault that is not ours goes on as it would have without this handler.
static void PassOn(int signal, siginfo_t* info, void* context) {
    const struct sigaction& previous = guard.previous;
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    } else {
        // Returning makes the access fault again, now with the default action.
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigaction(SIGBUS, &fallback, nullptr);
    }
}

static void OnBusError(int signal, siginfo_t* info, void* context) {
    if (info == nullptr || !InGuardedMapping(info->si_addr)) {
        PassOn(signal, info, context);
        return;
    }
    void* start = reinterpret_cast<void*>(guard.start.load(std::memory_order_acquire));
    void* replaced = mmap(start, guard.length.load(std::memory_order_acquire),
                          PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (replaced == MAP_FAILED) {
        PassOn(signal, info, context);
        return;
    }
    guard.lost.store(true, std::memory_order_release);
}

void GuardMapping(void* start, size_t length) {
    guard.start.store(0, std::memory_order_release);
    guard.length.store(length, std::memory_order_release);
    guard.lost.store(false, std::memory_order_release);
    guard.start.store(reinterpret_cast<uintptr_t>(start), std::memory_order_release);
    if (start == nullptr || guard.installed) return;
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    guard.installed = sigaction(SIGBUS, &action, &guard.previous) == 0;
}

bool GuardedMappingLost() { return guard.lost.load(std::memory_order_acquire); }

void DropMappingGuard() {
    guard.start.store(0, std::memory_order_release);
    if (guard.installed) sigaction(SIGBUS, &guard.previous, nullptr);
    guard.installed = false;
}
