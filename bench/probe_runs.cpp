// What the start-up probes share: the run count, one run timed, and the runs' median.
#include "probe_runs.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "x_server.h"  // for StopChild

static constexpr int kMaxRuns = 1000;
static constexpr Millis kEndGrace{5'000};

bool ParseRuns(int argc, char** argv, int minArgs, const char* usage, int* runs) {
    // With too few arguments the text stays empty, so argv[1] is not read.
    const std::string_view runsText = argc >= minArgs ? argv[1] : "";
    const auto parsed = std::from_chars(runsText.data(), runsText.data() + runsText.size(), *runs);
    // The end pointer check turns down trailing text such as "12x". "2000" parses but fails the
    // range check, so *runs may already be changed when the result is false.
    if (argc < minArgs || parsed.ec != std::errc() ||
        parsed.ptr != runsText.data() + runsText.size() || *runs < 1 || *runs > kMaxRuns) {
        std::fputs(usage, stderr);
        return false;
    }
    return true;
}

double TimeOneStart(const std::vector<std::string>& argv,
                    const std::function<bool(Child*, ProbeClock::time_point)>& arrived) {
    SpawnOptions options;
    options.argv = argv;
    Child child;
    const ProbeClock::time_point start = ProbeClock::now();
    if (!SpawnChild(&child, options)) return -1;
    const bool done = arrived(&child, start);
    // Taken before StopChild, so the time the program needs to end is not counted.
    const ProbeClock::time_point end = ProbeClock::now();
    // Runs even when `arrived` failed, so a failed start is ended too.
    StopChild(&child, kEndGrace);
    if (!done) return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

bool TimeRuns(int runs, const std::function<double()>& timeOne, const char* probe,
              const char* failure) {
    std::vector<double> times;
    for (int run = 1; run <= runs; ++run) {
        const double ms = timeOne();
        // The steady clock never goes back, so a negative value can only mean failure.
        if (ms < 0) {
            std::fprintf(stderr, "%s: run %d: %s\n", probe, run, failure);
            return false;
        }
        std::printf("run %d: %.1f ms\n", run, ms);
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const size_t middle = times.size() / 2;
    // Needs at least one run, which ParseRuns ensures. Sorted times 10, 12, 20, 40 give middle 2
    // and median (12 + 20) / 2 = 16; three times give the one at index 1.
    const double median =
        times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
    std::printf("median %.1f ms\n", median);
    return true;
}
