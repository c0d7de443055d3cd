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

#include <chrono>
#include <cstdio>
#include <cstdlib>  // for free, getenv
#include <vector>

#include "child_process.h"
#include "probe_runs.h"
#include "x_display.h"

static constexpr Millis kMapTimeout{10'000};

// Waits for MapNotify of a child of the root; false at the deadline.
static bool WaitForTopLevelMap(XDisplay* display, ProbeClock::time_point deadline) {
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(display->conn)) {
            const bool mapped =
                (event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                reinterpret_cast<xcb_map_notify_event_t*>(event)->event == display->root;
            free(event);
            if (mapped) return true;
        }
        const auto left = std::chrono::ceil<Millis>(deadline - ProbeClock::now()).count();
        if (left <= 0 || xcb_connection_has_error(display->conn)) return false;
        pollfd fd{xcb_get_file_descriptor(display->conn), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
}

int main(int argc, char** argv) {
    int runs = 0;
    if (!ParseRuns(argc, argv, 3, "usage: startup_probe <runs> <program> [arguments...]\n",
                   &runs)) {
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
    auto timeOne = [&] {
        // Events of the previous run's windows going away are of no interest.
        SyncDisplay(&display);
        while (xcb_generic_event_t* event = xcb_poll_for_event(display.conn)) free(event);
        return TimeOneStart(program, [&](Child*, ProbeClock::time_point start) {
            return WaitForTopLevelMap(&display, start + kMapTimeout);
        });
    };
    const bool timed = TimeRuns(runs, timeOne, "startup_probe", "no window was mapped");
    DisconnectDisplay(&display);
    return timed ? 0 : 1;
}
