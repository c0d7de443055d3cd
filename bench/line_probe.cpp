// Start-up time of a program, from starting it to a line it writes on standard
// error that begins with the given text. busybar writes "Asked for background
// to be erased" while it draws its first frame, on X11 and on Wayland alike,
// so this times both window systems the same way. Each run's program is ended
// with SIGTERM before the next starts.
//
//   line_probe <runs> <text> <program> [arguments...]
//
// Prints one line per run ("run N: T ms") and then "median T ms".
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "probe_runs.h"

static constexpr Millis kLineTimeout{10'000};

// Waits for the line; on failure writes what the program said instead.
static bool WaitForText(Child* child, std::string_view text) {
    const bool written = WaitForLine(child, Stream::kErr, text, kLineTimeout);
    if (!written) std::fputs(LinesSoFar(*child, Stream::kErr).c_str(), stderr);
    return written;
}

int main(int argc, char** argv) {
    int runs = 0;
    if (!ParseRuns(argc, argv, 4, "usage: line_probe <runs> <text> <program> [arguments...]\n",
                   &runs)) {
        return 2;
    }
    const std::string_view text = argv[2];
    const std::vector<std::string> program(argv + 3, argv + argc);
    auto timeOne = [&] {
        return TimeOneStart(program, [&](Child* child, ProbeClock::time_point) {
            return WaitForText(child, text);
        });
    };
    return TimeRuns(runs, timeOne, "line_probe", "no such line") ? 0 : 1;
}
