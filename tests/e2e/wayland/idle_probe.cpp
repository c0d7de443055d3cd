// Runs one of the hook's compositor sources on its own, for tests and benchmarks: opens it,
// then at the end of each period reads it as the hook does before a timer message and prints
// how many messages the period got. The hooks are stood in for by a count.
//   idle_probe ext-idle|kde-idle|gnome-idle PERIOD_MS
// Prints "open" (or "absent", exit status 1), then "period N: COUNT" lines until it is ended;
// exit status 2 when the source breaks.
#include <poll.h>  // for poll

#include <cstdio>
#include <cstdlib>  // for std::strtol
#include <cstring>

#include "core/clock.h"
#include "core/hook_source.h"
#include "input/gnome_idle/gnome_idle_source.h"
#include "input/wayland_idle/ext_idle_source.h"
#include "input/wayland_idle/kde_idle_source.h"

static long delivered = 0;

void DeliverHookMessage(const QMSG& qmsg) {
    if (qmsg.msg == WM_CHAR) ++delivered;
}

static const HookSource* SourceNamed(const char* name) {
    if (std::strcmp(name, "ext-idle") == 0) return &kExtIdleSource;
    if (std::strcmp(name, "kde-idle") == 0) return &kKdeIdleSource;
    if (std::strcmp(name, "gnome-idle") == 0) return &kGnomeIdleSource;
    return nullptr;
}

int main(int argc, char** argv) {
    const HookSource* source = argc == 3 ? SourceNamed(argv[1]) : nullptr;
    const long periodMs = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (source == nullptr || periodMs <= 0) {
        std::fputs("usage: idle_probe ext-idle|kde-idle|gnome-idle PERIOD_MS\n", stderr);
        return 64;
    }
    if (!source->open()) {
        std::puts("absent");
        return 1;
    }
    std::puts("open");
    std::fflush(stdout);
    const int64_t periodNs = int64_t{periodMs} * 1'000'000;
    int64_t periodEnd = MonotonicClockNs() + periodNs;
    for (long period = 1;; ++period) {
        bool any = false;
        for (int64_t now = MonotonicClockNs(); now < periodEnd; now = MonotonicClockNs()) {
            pollfd ready = {source->pollFd(), POLLIN, 0};
            const int waitMs = static_cast<int>((periodEnd - now + 999'999) / 1'000'000);
            if (poll(&ready, 1, waitMs) > 0 && !source->read(false, &any)) return 2;
        }
        if (!source->read(true, &any)) return 2;
        std::printf("period %ld: %ld\n", period, delivered);
        std::fflush(stdout);
        delivered = 0;
        periodEnd += periodNs;
    }
}
