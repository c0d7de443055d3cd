// The soak run behind bench/soak: busybar on a private Xvfb for many minutes with key input
// at 1,000 events per second in bursts and pauses. Reports its memory and descriptors at the
// start and at the end, and whether every period stepped.
//
//   soak_driver --busybar PATH --inject PATH [--minutes N]
//
// Periods are counted from the bar itself. The scale and the marks below keep the meter
// between its ends, so every period moves the bar by one step: up while input comes, down in
// the pauses. The bar's length is read back every few milliseconds; each change of it is one
// step (or several, if periods ran together), and the steps seen are compared with the periods
// that passed between the first step and the last.
//
// Exits with 0 when every period stepped and memory did not grow, 1 when not, 2 when the run
// could not be made.
#include <sys/stat.h>  // for mkdir

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "child_process.h"
#include "screen_image.h"
#include "temp_dir.h"
#include "x_display.h"
#include "x_server.h"
#include "xvfb_fixture.h"  // for TargetClientPath

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// The meter: one-second periods, steps of 10 on a scale of 600 in a window 700 pixels high, so
// that one step is about 11.6 pixels of bar.
constexpr int kPeriodSeconds = 1;
constexpr int kMaxValue = 600;
constexpr int kStep = 10;
constexpr int kWindowHeight = 700;
// Input starts below the low mark and pauses above the high one: far enough from both ends
// that no step is ever clamped away.
constexpr int kLowMark = 150;
constexpr int kHighMark = 450;

// Key events per second while input comes, and per burst of the injector.
constexpr int kEventsPerSecond = 1000;
constexpr int kBurstSeconds = 1;

constexpr Millis kReadyTimeout{20'000};
constexpr Millis kLookInterval{20};
constexpr Millis kReportInterval{60'000};
// Memory is first measured once start-up and the first bursts are behind.
constexpr Millis kWarmUp{10'000};
// Allowed growth of resident memory from the warm-up to the end.
constexpr long kRssSlackKb = 256;

struct Options {
    std::string busybar;
    std::string inject;
    int minutes = 10;
};

// What the kernel says of a process.
struct ProcessUse {
    long rssKb = -1;
    long fds = -1;
    double cpuSeconds = -1;
};

// The steps seen so far.
struct StepCount {
    int length = -1;  // bar length in pixels at the last look
    long steps = 0;
    long changes = 0;
    long multiStepChanges = 0;  // changes of more than one step: periods that ran together
    Clock::time_point first;
    Clock::time_point last;
    double longestGap = 0;  // seconds between two changes
};

static bool ReadOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) return false;
        const std::string_view value = argv[++i];
        if (option == "--busybar") {
            options->busybar = value;
        } else if (option == "--inject") {
            options->inject = value;
        } else if (option == "--minutes") {
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), options->minutes);
            if (error != std::errc() || end != value.data() + value.size() ||
                options->minutes < 1 || options->minutes > 24 * 60) {
                return false;
            }
        } else {
            return false;
        }
    }
    return !options->busybar.empty() && !options->inject.empty();
}

static ProcessUse ReadUse(pid_t pid) {
    ProcessUse use;
    const std::string dir = "/proc/" + std::to_string(pid);
    std::ifstream status(dir + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) use.rssKb = std::atol(line.c_str() + 6);
    }
    std::error_code error;
    long fds = 0;
    for (std::filesystem::directory_iterator it(dir + "/fd", error), end; !error && it != end;
         it.increment(error)) {
        ++fds;
    }
    if (!error) use.fds = fds;
    std::ifstream schedstat(dir + "/schedstat");
    long long ns = 0;
    if (schedstat >> ns) use.cpuSeconds = static_cast<double>(ns) / 1e9;
    return use;
}

// The bar's length in pixels: the run of non-white pixels up from the bottom of the client's
// middle column. -1 when the window cannot be read.
static int BarLengthShown(XDisplay* display, uint32_t window) {
    WindowPlace place;
    if (!QueryWindowPlace(display, window, &place)) return -1;
    // The frame draws its one-pixel border inside the X window.
    const int height = place.OuterHeight() - 2;
    Image column;
    if (height <= 0 || !GrabImage(display, display->root, place.OuterX() + place.OuterWidth() / 2,
                                  place.OuterY() + 1, 1, height, &column)) {
        return -1;
    }
    int length = 0;
    while (length < height && PixelAt(column, 0, height - 1 - length) != kRgbWhite) ++length;
    return length;
}

// Counts the steps between the last look and this one.
static void CountSteps(StepCount* count, int length, Clock::time_point now) {
    if (count->length >= 0 && length != count->length) {
        const double pixelsPerStep =
            static_cast<double>(kWindowHeight - 2) * kStep / static_cast<double>(kMaxValue);
        const long steps =
            std::max(1L, std::lround(std::abs(length - count->length) / pixelsPerStep));
        if (count->changes == 0) {
            count->first = now;
        } else {
            count->longestGap = std::max(count->longestGap, Seconds(now - count->last).count());
        }
        count->last = now;
        count->steps += steps;
        ++count->changes;
        if (steps > 1) ++count->multiStepChanges;
    }
    count->length = length;
}

static int ValueShown(int length) { return length * kMaxValue / (kWindowHeight - 2); }

static bool StartBusybar(const Options& options, const XServer& server,
                         const std::string& runtimeDir, XDisplay* display, Child* busybar,
                         uint32_t* window) {
    SpawnOptions spawn;
    spawn.argv = {options.busybar,
                  "-c",
                  std::to_string(kPeriodSeconds),
                  "-m",
                  std::to_string(kMaxValue),
                  "-n",
                  std::to_string(kMaxValue / 3),
                  "-w",
                  std::to_string(2 * kMaxValue / 3),
                  "-u",
                  std::to_string(kStep),
                  "-d",
                  std::to_string(kStep),
                  "10x" + std::to_string(kWindowHeight) + "-0+0"};
    spawn.env = {"DISPLAY=" + server.name, "XDG_RUNTIME_DIR=" + runtimeDir};
    if (!SpawnChild(busybar, spawn)) return false;
    *window = WaitForMappedWindow(display, "busybar", "busybar", kReadyTimeout);
    return *window != 0;
}

static bool StartTarget(const XServer& server, Child* target) {
    SpawnOptions spawn;
    spawn.argv = {TargetClientPath(), "--geometry", "300x200+100+100"};
    spawn.env = {"DISPLAY=" + server.name};
    return SpawnChild(target, spawn) && WaitForLine(target, Stream::kOut, "ready", kReadyTimeout);
}

static bool StartBurst(const Options& options, const XServer& server, Child* injector) {
    SpawnOptions spawn;
    spawn.argv = {options.inject, "rate", std::to_string(kEventsPerSecond),
                  std::to_string(kBurstSeconds)};
    spawn.env = {"DISPLAY=" + server.name};
    return SpawnChild(injector, spawn);
}

static void PrintUse(const char* when, double minutes, const ProcessUse& use,
                     const StepCount& count) {
    std::printf("%-6s %6.1f min  RSS %6ld kB  descriptors %3ld  CPU %7.2f s  steps %6ld\n", when,
                minutes, use.rssKb, use.fds, use.cpuSeconds, count.steps);
    std::fflush(stdout);
}

// Runs the soak; false when it could not be run at all.
static bool Soak(const Options& options, const XServer& server, XDisplay* display,
                 const std::string& runtimeDir, bool* passed) {
    Child target, busybar, injector;
    uint32_t window = 0;
    if (!StartTarget(server, &target) ||
        !StartBusybar(options, server, runtimeDir, display, &busybar, &window)) {
        std::fprintf(stderr, "soak: busybar did not start:\n%s",
                     LinesSoFar(busybar, Stream::kErr).c_str());
        EndChild(&busybar);
        EndChild(&target);
        return false;
    }
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::minutes(options.minutes);
    Clock::time_point nextReport = start + kWarmUp;
    StepCount count;
    ProcessUse first;
    bool busy = true;
    bool injecting = false;
    long bursts = 0;
    bool ok = true;
    while (ok && Clock::now() < end) {
        const Clock::time_point now = Clock::now();
        const int length = BarLengthShown(display, window);
        if (length < 0) {
            std::fprintf(stderr, "soak: the window cannot be read\n");
            ok = false;
            break;
        }
        CountSteps(&count, length, now);
        if (busy && ValueShown(length) >= kHighMark) busy = false;
        if (!busy && ValueShown(length) <= kLowMark) busy = true;
        if (injecting && WaitChild(&injector, Millis(0)).kind != ChildEnd::kRunning) {
            ok = injector.end.kind == ChildEnd::kExited && injector.end.code == 0;
            EndChild(&injector);
            injecting = false;
        }
        if (ok && busy && !injecting) {
            ok = StartBurst(options, server, &injector);
            injecting = ok;
            bursts += ok ? 1 : 0;
        }
        // Reads what busybar writes, so that it never blocks on a full pipe.
        if (WaitChild(&busybar, Millis(0)).kind != ChildEnd::kRunning) {
            std::fprintf(stderr, "soak: busybar %s\n", DescribeEnd(busybar.end).c_str());
            ok = false;
        }
        if (now >= nextReport) {
            const ProcessUse use = ReadUse(busybar.pid);
            const bool isFirst = first.rssKb < 0;
            if (isFirst) first = use;
            PrintUse(isFirst ? "start" : "", Seconds(now - start).count() / 60, use, count);
            nextReport += kReportInterval;
        }
        std::this_thread::sleep_for(kLookInterval);
    }
    if (injecting) WaitChild(&injector, kReadyTimeout);
    EndChild(&injector);
    const ProcessUse last = ReadUse(busybar.pid);
    PrintUse("end", Seconds(Clock::now() - start).count() / 60, last, count);
    const ChildEnd stopped = StopChild(&busybar, kReadyTimeout);
    StopChild(&target, kReadyTimeout);
    if (!ok) return false;

    const long periods =
        count.changes == 0
            ? 0
            : 1 + std::lround(Seconds(count.last - count.first).count() / kPeriodSeconds);
    const long growth = last.rssKb - first.rssKb;
    std::printf("\ninput: %ld bursts of %d key events in %d s, with pauses\n", bursts,
                kEventsPerSecond * kBurstSeconds, kBurstSeconds);
    std::printf("periods from the first step to the last: %ld, steps seen: %ld, missed: %ld\n",
                periods, count.steps, periods - count.steps);
    std::printf("bar changes: %ld, of more than one step: %ld, longest time between two: %.2f s\n",
                count.changes, count.multiStepChanges, count.longestGap);
    std::printf("resident memory: %ld kB after warm-up, %ld kB at the end (%+ld kB)\n", first.rssKb,
                last.rssKb, growth);
    std::printf("descriptors: %ld after warm-up, %ld at the end\n", first.fds, last.fds);
    std::printf("busybar on SIGTERM: %s\n", DescribeEnd(stopped).c_str());
    *passed = periods > 0 && count.steps == periods && count.multiStepChanges == 0 &&
              growth <= kRssSlackKb && last.fds == first.fds;
    std::printf("%s\n", *passed ? "PASS: every period stepped, no growth"
                                : "FAIL: a period did not step, or memory or descriptors grew");
    return true;
}

int main(int argc, char** argv) {
    Options options;
    if (!ReadOptions(argc, argv, &options)) {
        std::fputs("usage: soak_driver --busybar PATH --inject PATH [--minutes N]\n", stderr);
        return 2;
    }
    const std::string temp = MakeTempDir();
    if (temp.empty()) return 2;
    // The shared counter goes in a private runtime directory, which must be 0700.
    const std::string runtimeDir = temp + "/runtime";
    XServer server;
    XDisplay display;
    bool passed = false;
    bool ran = mkdir(runtimeDir.c_str(), 0700) == 0 && StartXvfb(&server) &&
               ConnectDisplay(&display, server.name);
    if (ran) {
        std::printf("soak: busybar for %d min on Xvfb %s, key input at %d events/s with pauses\n",
                    options.minutes, server.name.c_str(), kEventsPerSecond);
        std::fflush(stdout);
        ran = Soak(options, server, &display, runtimeDir, &passed);
    }
    DisconnectDisplay(&display);
    StopXvfb(&server);
    RemoveTempDir(temp);
    if (!ran) return 2;
    return passed ? 0 : 1;
}
