// The shared counter object as the tests see it.
#include "counter_object.h"

#include <fcntl.h>  // for open
#include <gtest/gtest.h>
#include <sys/mman.h>  // for mmap
#include <sys/stat.h>  // for fstat
#include <unistd.h>    // for close

#include <chrono>
#include <thread>  // for std::this_thread::sleep_for

#include "counter_state.h"

using Clock = std::chrono::steady_clock;

bool ReadCounterObject(const std::string& path, CounterView* view) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info = {};
    // Mapped only once it has its full size: touching a short mapping raises SIGBUS.
    bool ok = fstat(fd, &info) == 0 && info.st_size >= static_cast<off_t>(sizeof(CounterState));
    void* mapped = ok ? mmap(nullptr, sizeof(CounterState), PROT_READ, MAP_SHARED, fd, 0) : nullptr;
    close(fd);
    if (mapped == nullptr || mapped == MAP_FAILED) return false;
    const auto* state = static_cast<const CounterState*>(mapped);
    view->hookInstalled = state->hookInstalled.load();
    view->eventCount = state->eventCount.load();
    munmap(mapped, sizeof(CounterState));
    return true;
}

uint32_t WaitForSteadyCount(const std::string& path, uint32_t minimum,
                            const SteadyCountTimes& times) {
    uint32_t last = 0;
    bool haveLast = false;
    Clock::time_point since = Clock::now();
    const Clock::time_point deadline = since + times.timeout;
    while (Clock::now() < deadline) {
        CounterView counter;
        if (!ReadCounterObject(path, &counter)) {
            ADD_FAILURE() << "the counter cannot be read";
            return last;
        }
        if (!haveLast || counter.eventCount != last) since = Clock::now();
        last = counter.eventCount;
        haveLast = true;
        const Clock::duration steady = Clock::now() - since;
        if ((last >= minimum && steady >= times.steadyFor) || steady >= times.giveUpAfter) {
            return last;
        }
        std::this_thread::sleep_for(times.pollInterval);
    }
    ADD_FAILURE() << "the count did not settle; last " << last;
    return last;
}
