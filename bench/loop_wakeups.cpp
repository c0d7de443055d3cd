// How often the platform's message loop wakes up and how much CPU it takes: idle
// (none at all is the goal), with a timer, and while the input hook takes a burst
// of key presses; and when a 200 ms timer's ticks come after a first tick that took
// 380 ms. Runs the platform's demo program on a private Xvfb and reads its context
// switches and CPU time from /proc.
//
//   loop_wakeups [seconds per idle measurement, default 5]
//
// Exits with status 1 when the idle loop woke up at all.
#include <unistd.h>  // for sysconf

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "x_display.h"
#include "x_server.h"
#include "xtest_input.h"

constexpr Millis kReadyTimeout{15'000};
constexpr Millis kSettle{500};  // lets start-up's own events pass before measuring
constexpr long kKeyTaps = 10'000;

// What the kernel counts for a process.
struct ProcessUse {
    long wakeUps = 0;  // voluntary context switches: each is a sleep that ended
    double cpuMs = 0;
};

static bool ReadUse(pid_t pid, ProcessUse* use) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    bool found = false;
    while (std::getline(status, line)) {
        if (line.starts_with("voluntary_ctxt_switches:")) {
            use->wakeUps = std::atol(line.c_str() + line.find(':') + 1);
            found = true;
        }
    }
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(statFile, stat);
    // Fields after the command name (which may hold spaces) start at the last ')'.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) utime = std::atol(field.c_str());
        if (index == 15) {
            stime = std::atol(field.c_str());
            break;
        }
    }
    use->cpuMs =
        1000.0 * static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return found;
}

static bool StartDemo(Child* demo, const XServer& server, std::vector<std::string> arguments) {
    SpawnOptions options;
    options.argv = {PM_DEMO_PATH};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.env = {"DISPLAY=" + server.name};
    if (!SpawnChild(demo, options) || !WaitForLine(demo, Stream::kOut, "ready", kReadyTimeout)) {
        std::fprintf(stderr, "the demo did not start\n");
        EndChild(demo);
        return false;
    }
    std::this_thread::sleep_for(kSettle);
    return true;
}

// Wake-ups of the demo over `seconds` while nothing happens on the display.
static bool MeasureIdle(const XServer& server, const char* name, std::vector<std::string> arguments,
                        int seconds, ProcessUse* used) {
    Child demo;
    if (!StartDemo(&demo, server, arguments)) return false;
    ProcessUse before, after;
    ReadUse(demo.pid, &before);
    // Drain the demo's output meanwhile so that it never blocks on a full pipe.
    WaitChild(&demo, Millis(seconds * 1000));
    const bool read = ReadUse(demo.pid, &after);
    EndChild(&demo);
    if (!read) return false;
    used->wakeUps = after.wakeUps - before.wakeUps;
    used->cpuMs = after.cpuMs - before.cpuMs;
    std::printf("%-34s %8.2f wake-ups/s %8.2f ms CPU/s\n", name,
                static_cast<double>(used->wakeUps) / seconds, used->cpuMs / seconds);
    return true;
}

// Wake-ups and CPU time of the hook while it takes kKeyTaps presses and releases.
static bool MeasureHookBurst(const XServer& server, XDisplay* display) {
    Child demo;
    if (!StartDemo(&demo, server, {"--hook-count", "--timer", "1000"})) return false;
    ProcessUse before, after;
    ReadUse(demo.pid, &before);
    const auto start = std::chrono::steady_clock::now();
    const bool typed = TapKeyRepeatedly(display, KeycodeForName(display, "a"), kKeyTaps);
    const std::string done = "hook count " + std::to_string(2 * kKeyTaps);
    const bool counted = typed && WaitForLine(&demo, Stream::kOut, done, Millis(60'000));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ReadUse(demo.pid, &after);
    EndChild(&demo);
    if (!counted) {
        std::fprintf(stderr, "the hook did not see all %ld presses and releases\n", 2 * kKeyTaps);
        return false;
    }
    const double thousands = 2.0 * kKeyTaps / 1000.0;
    std::printf("%-34s %8.2f wake-ups/s %8.2f ms CPU per 1,000 events (%ld events in %.2f s)\n",
                "hook, key burst", static_cast<double>(after.wakeUps - before.wakeUps) / seconds,
                (after.cpuMs - before.cpuMs) / thousands, 2 * kKeyTaps, seconds);
    return true;
}

// The moments of a 200 ms timer's first eight ticks when the first one's work takes 380 ms.
// Deadlines kept on the grid of the first put the 8th near 1600 ms; counted from the late
// expiry instead, every later tick would come 180 ms later, the 8th near 1780 ms.
static bool MeasureLateTick(const XServer& server) {
    Child demo;
    if (!StartDemo(&demo, server, {"--timer", "200", "--timer-work", "380"})) return false;
    std::vector<long long> ticks;
    std::string line;
    while (ticks.size() < 8 && ReadLine(&demo, Stream::kOut, &line, Millis(10'000))) {
        unsigned long id = 0;
        long long us = 0;
        if (std::sscanf(line.c_str(), "WM_TIMER id=%lu us=%lld", &id, &us) == 2)
            ticks.push_back(us);
    }
    EndChild(&demo);
    if (ticks.size() < 8) {
        std::fprintf(stderr, "the demo's timer did not tick 8 times\n");
        return false;
    }
    std::printf("%-34s", "200 ms timer, first tick 380 ms");
    for (const long long us : ticks) std::printf(" %lld", us / 1000);
    std::printf(" ms (the grid: 200 400 600 ... 1600)\n");
    return true;
}

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    XServer server;
    if (!StartXvfb(&server)) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 2;
    }
    XDisplay display;
    if (!ConnectDisplay(&display, server.name)) {
        StopXvfb(&server);
        return 2;
    }
    ProcessUse idle, hooked, timed;
    bool ran = MeasureIdle(server, "idle", {}, seconds, &idle) &&
               MeasureIdle(server, "idle, hook installed", {"--hook"}, seconds, &hooked) &&
               MeasureIdle(server, "timer every 1000 ms", {"--timer", "1000"}, seconds, &timed) &&
               MeasureHookBurst(server, &display) && MeasureLateTick(server);
    DisconnectDisplay(&display);
    StopXvfb(&server);
    if (!ran) return 2;
    return idle.wakeUps == 0 && hooked.wakeUps == 0 ? 0 : 1;
}
