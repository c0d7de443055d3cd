// How many pixels the meter fills per step, seen from outside through the DAMAGE
// extension: each fill the server draws into the meter's window is reported as
// a rectangle. Starts the program (give it a long period, so that only the
// arrow keys move the meter), focuses its window, then presses Up and Down
// a number of times and adds up what every step drew.
//
//   repaint_probe <up steps> <down steps> <program> [arguments...]
//
// Prints "window W x H", then per direction "up: steps N, pixels per step mean M max X".
#include <poll.h>  // for poll
#include <xcb/damage.h>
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
#include "xtest_input.h"

using Clock = std::chrono::steady_clock;

static constexpr Millis kMapTimeout{10'000};
static constexpr Millis kFirstFillTimeout{2'000};
// A step's fills go out in one flush; this much silence after the first ends it.
static constexpr Millis kStepQuiet{60};
static constexpr Millis kEndGrace{5'000};
static constexpr int kMaxSteps = 1000;

struct Probe {
    XDisplay display;
    uint8_t damageEvent = 0;  // DamageNotify's event code
};

// Pixels reported drawn until `quiet` passes without a report or `timeout`
// passes without the first one.
static long CollectFills(Probe* probe, Millis timeout, Millis quiet) {
    long pixels = 0;
    bool any = false;
    Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(probe->display.conn)) {
            if ((event->response_type & 0x7F) == probe->damageEvent) {
                const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                pixels += long{notify->area.width} * notify->area.height;
                any = true;
                deadline = Clock::now() + quiet;
            }
            free(event);
        }
        const auto left = std::chrono::ceil<Millis>(deadline - Clock::now()).count();
        if (left <= 0 || xcb_connection_has_error(probe->display.conn)) return any ? pixels : 0;
        pollfd fd{xcb_get_file_descriptor(probe->display.conn), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
}

static bool WatchFills(Probe* probe, uint32_t window) {
    xcb_connection_t* conn = probe->display.conn;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(conn, &xcb_damage_id);
    if (extension == nullptr || !extension->present) return false;
    probe->damageEvent = static_cast<uint8_t>(extension->first_event + XCB_DAMAGE_NOTIFY);
    xcb_damage_query_version_reply_t* version =
        xcb_damage_query_version_reply(conn, xcb_damage_query_version(conn, 1, 1), nullptr);
    if (version == nullptr) return false;
    free(version);
    xcb_damage_create(conn, xcb_generate_id(conn), window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    return SyncDisplay(&probe->display);
}

// Presses the key `steps` times; prints the mean and largest fill per step.
static void StepAndReport(Probe* probe, std::string_view key, int steps) {
    std::vector<long> perStep;
    for (int i = 0; i < steps; ++i) {
        if (!TapKeyNamed(&probe->display, key)) break;
        perStep.push_back(CollectFills(probe, kFirstFillTimeout, kStepQuiet));
    }
    long total = 0;
    for (long pixels : perStep) total += pixels;
    const long largest = perStep.empty() ? 0 : *std::max_element(perStep.begin(), perStep.end());
    const double mean =
        perStep.empty() ? 0.0 : static_cast<double>(total) / static_cast<double>(perStep.size());
    std::printf("%s: steps %zu, pixels per step mean %.1f max %ld\n", key == "Up" ? "up" : "down",
                perStep.size(), mean, largest);
}

static bool ReadSteps(const char* text, int* steps) {
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), *steps);
    return error == std::errc() && end == view.data() + view.size() && *steps >= 0 &&
           *steps <= kMaxSteps;
}

int main(int argc, char** argv) {
    int upSteps = 0, downSteps = 0;
    if (argc < 4 || !ReadSteps(argv[1], &upSteps) || !ReadSteps(argv[2], &downSteps)) {
        std::fputs("usage: repaint_probe <up steps> <down steps> <program> [arguments...]\n",
                   stderr);
        return 2;
    }
    const char* name = std::getenv("DISPLAY");
    Probe probe;
    if (name == nullptr || !ConnectDisplay(&probe.display, name)) {
        std::fputs("repaint_probe: no display\n", stderr);
        return 2;
    }
    SpawnOptions options;
    options.argv.assign(argv + 3, argv + argc);
    Child child;
    const uint32_t window = SpawnChild(&child, options)
                                ? WaitForMappedWindow(&probe.display, "", "busybar", kMapTimeout)
                                : 0;
    WindowPlace place;
    const bool ready = window != 0 && QueryWindowPlace(&probe.display, window, &place) &&
                       WatchFills(&probe, window) && FocusWindow(&probe.display, window);
    if (ready) {
        // What start-up painted is not a step.
        CollectFills(&probe, kFirstFillTimeout, kStepQuiet * 4);
        std::printf("window %d x %d\n", place.width, place.height);
        StepAndReport(&probe, "Up", upSteps);
        StepAndReport(&probe, "Down", downSteps);
    }
    StopChild(&child, kEndGrace);
    DisconnectDisplay(&probe.display);
    if (!ready) {
        std::fputs("repaint_probe: the meter's window did not come up\n", stderr);
        return 1;
    }
    return 0;
}
