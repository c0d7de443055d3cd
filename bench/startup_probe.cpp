// Start-up time of a program with a window, on the display named by DISPLAY:
// from starting it to the server mapping its first top-level window, which the
// probe learns from MapNotify on the root (SubstructureNotify). Each run's
// program is ended with SIGTERM before the next starts.
//
//   startup_probe <runs> <program> [arguments...]
//
// Prints one line per run ("run N: T ms") and then "median T ms".
#include <poll.h>    // for poll
#include <signal.h>  // for SIGTERM
#include <xcb/xcb.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>  // for free, getenv
#include <string_view>
#include <vector>

#include "child_process.h"
#include "x_display.h"
#include "x_server.h"  // for StopChild

using Clock = std::chrono::steady_clock;

static constexpr Millis kMapTimeout{10'000};
static constexpr Millis kEndGrace{5'000};
static constexpr int kMaxRuns = 1000;

// Waits for MapNotify of a child of the root; false at the deadline.
static bool WaitForTopLevelMap(XDisplay* display, Clock::time_point deadline) {
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(display->conn)) {
            const bool mapped =
                (event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                reinterpret_cast<xcb_map_notify_event_t*>(event)->event == display->root;
            free(event);
            if (mapped) return true;
        }
        const auto left = std::chrono::ceil<Millis>(deadline - Clock::now()).count();
        if (left <= 0 || xcb_connection_has_error(display->conn)) return false;
        pollfd fd{xcb_get_file_descriptor(display->conn), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
}

// Milliseconds from spawning the program to its window mapped; negative on failure.
static double TimeOneStart(XDisplay* display, const std::vector<std::string>& argv) {
    // Events of the previous run's windows going away are of no interest.
    SyncDisplay(display);
    while (xcb_generic_event_t* event = xcb_poll_for_event(display->conn)) free(event);
    SpawnOptions options;
    options.argv = argv;
    Child child;
    const Clock::time_point start = Clock::now();
    if (!SpawnChild(&child, options)) return -1;
    const bool mapped = WaitForTopLevelMap(display, start + kMapTimeout);
    const Clock::time_point end = Clock::now();
    StopChild(&child, kEndGrace);
    if (!mapped) return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

int main(int argc, char** argv) {
    int runs = 0;
    const std::string_view runsText = argc > 2 ? argv[1] : "";
    const auto parsed = std::from_chars(runsText.data(), runsText.data() + runsText.size(), runs);
    if (argc < 3 || parsed.ec != std::errc() || parsed.ptr != runsText.data() + runsText.size() ||
        runs < 1 || runs > kMaxRuns) {
        std::fputs("usage: startup_probe <runs> <program> [arguments...]\n", stderr);
        return 2;
    }
    const char* name = std::getenv("DISPLAY");
    XDisplay display;
    if (name == nullptr || !ConnectDisplay(&display, name)) {
        std::fputs("startup_probe: no display\n", stderr);
        return 2;
    }
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(display.conn, display.root, XCB_CW_EVENT_MASK, &mask);
    const std::vector<std::string> program(argv + 2, argv + argc);
    std::vector<double> times;
    for (int run = 1; run <= runs; ++run) {
        const double ms = TimeOneStart(&display, program);
        if (ms < 0) {
            std::fprintf(stderr, "startup_probe: run %d: no window was mapped\n", run);
            DisconnectDisplay(&display);
            return 1;
        }
        std::printf("run %d: %.1f ms\n", run, ms);
        times.push_back(ms);
    }
    DisconnectDisplay(&display);
    std::sort(times.begin(), times.end());
    const size_t middle = times.size() / 2;
    const double median =
        times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
    std::printf("median %.1f ms\n", median);
    return 0;
}
