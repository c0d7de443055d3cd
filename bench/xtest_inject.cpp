// Key input for the benchmark through XTEST, on the display named by DISPLAY:
// at a fixed rate, each press and each release its own event spread evenly in
// time, or as fast as the server takes them.
//
//   xtest_inject rate <events per second> <seconds>
//   xtest_inject flood <events>
//
// Prints "injected N" once the server has handled all N events.
#include <time.h>  // for clock_nanosleep

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "x_display.h"
#include "xtest_input.h"

static constexpr int64_t kNsPerSecond = 1'000'000'000;

// Bounds that keep every product below in range.
static constexpr long kMaxRate = 1'000'000;
static constexpr long kMaxSeconds = 86'400;
static constexpr long kMaxEvents = 1'000'000'000;

static bool ReadCount(const char* text, long limit, long* value) {
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), *value);
    return error == std::errc() && end == view.data() + view.size() && *value > 0 &&
           *value <= limit;
}

static timespec AddNs(timespec at, int64_t ns) {
    const int64_t total = at.tv_nsec + ns;
    at.tv_sec += static_cast<time_t>(total / kNsPerSecond);
    at.tv_nsec = static_cast<long>(total % kNsPerSecond);
    return at;
}

// Alternates presses and releases of one key, event i going out at start + i / rate.
static bool InjectAtRate(XDisplay* display, uint8_t keycode, long rate, long seconds) {
    const long events = rate * seconds;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (long i = 0; i < events; ++i) {
        const timespec due = AddNs(start, i / rate * kNsPerSecond + i % rate * kNsPerSecond / rate);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) != 0) {
        }
        const bool sent = i % 2 == 0 ? PressKey(display, keycode) : ReleaseKey(display, keycode);
        if (!sent) return false;
    }
    // An odd count leaves the key down: let it go, and count that release too.
    return events % 2 == 0 || ReleaseKey(display, keycode);
}

static int Usage() {
    std::fputs("usage: xtest_inject rate <events per second> <seconds> | flood <events>\n", stderr);
    return 2;
}

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    long rate = 0, seconds = 0, events = 0;
    const bool atRate = mode == "rate" && argc == 4 && ReadCount(argv[2], kMaxRate, &rate) &&
                        ReadCount(argv[3], kMaxSeconds, &seconds);
    const bool flood = mode == "flood" && argc == 3 && ReadCount(argv[2], kMaxEvents, &events);
    if (!atRate && !flood) return Usage();
    const char* name = std::getenv("DISPLAY");
    XDisplay display;
    if (name == nullptr || !ConnectDisplay(&display, name) || !HasXtest(&display)) {
        std::fputs("xtest_inject: no display with XTEST\n", stderr);
        return 2;
    }
    const uint8_t keycode = KeycodeForName(&display, "a");
    bool ok = keycode != 0;
    long sent = 0;
    if (ok && atRate) {
        ok = InjectAtRate(&display, keycode, rate, seconds);
        sent = rate * seconds + (rate * seconds) % 2;
    } else if (ok) {
        ok = TapKeyRepeatedly(&display, keycode, (events + 1) / 2);
        sent = (events + 1) / 2 * 2;
    }
    DisconnectDisplay(&display);
    if (!ok) {
        std::fputs("xtest_inject: the display went away\n", stderr);
        return 1;
    }
    std::printf("injected %ld\n", sent);
    return 0;
}
