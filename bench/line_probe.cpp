// Start-up time of a program, from starting it to a line it writes on standard
// error that begins with the given text. busybar writes "Asked for background
// to be erased" while it draws its first frame, on X11 and on Wayland alike,
// so this times both window systems the same way. Each run's program is ended
// with SIGTERM before the next starts.
//
//   line_probe <runs> <text> <program> [arguments...]
//
// Prints one line per run ("run N: T ms") and then "median T ms".
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "x_server.h"  // for StopChild

using Clock = std::chrono::steady_clock;

static constexpr Millis kLineTimeout{10'000};
static constexpr Millis kEndGrace{5'000};
static constexpr int kMaxRuns = 1000;

// Milliseconds from spawning the program to the line; negative on failure.
static double TimeOneStart(const std::vector<std::string>& argv, std::string_view text) {
    SpawnOptions options;
    options.argv = argv;
    Child child;
    const Clock::time_point start = Clock::now();
    if (!SpawnChild(&child, options)) return -1;
    const bool written = WaitForLine(&child, Stream::kErr, text, kLineTimeout);
    const Clock::time_point end = Clock::now();
    if (!written) std::fputs(LinesSoFar(child, Stream::kErr).c_str(), stderr);
    StopChild(&child, kEndGrace);
    if (!written) return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

int main(int argc, char** argv) {
    int runs = 0;
    const std::string_view runsText = argc > 3 ? argv[1] : "";
    const auto parsed = std::from_chars(runsText.data(), runsText.data() + runsText.size(), runs);
    if (argc < 4 || parsed.ec != std::errc() || parsed.ptr != runsText.data() + runsText.size() ||
        runs < 1 || runs > kMaxRuns) {
        std::fputs("usage: line_probe <runs> <text> <program> [arguments...]\n", stderr);
        return 2;
    }
    const std::string_view text = argv[2];
    const std::vector<std::string> program(argv + 3, argv + argc);
    std::vector<double> times;
    for (int run = 1; run <= runs; ++run) {
        const double ms = TimeOneStart(program, text);
        if (ms < 0) {
            std::fprintf(stderr, "line_probe: run %d: no such line\n", run);
            return 1;
        }
        std::printf("run %d: %.1f ms\n", run, ms);
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const size_t middle = times.size() / 2;
    const double median =
        times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
    std::printf("median %.1f ms\n", median);
    return 0;
}
