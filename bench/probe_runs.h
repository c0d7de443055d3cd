// What the start-up probes share: the run count from the command line, one run
// timed, and the runs timed one after another with each run's time and the
// median printed.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"

using ProbeClock = std::chrono::steady_clock;

// The run count in argv[1] (1 to 1000) when there are at least `minArgs`
// arguments; false otherwise, with `usage` (a whole line) written to stderr.
bool ParseRuns(int argc, char** argv, int minArgs, const char* usage, int* runs);

// Milliseconds from spawning `argv` to `arrived` returning true; negative when
// the program cannot be started or `arrived` returns false. `arrived` gets the
// program and the time it was started. The program is ended with SIGTERM
// before this returns.
double TimeOneStart(const std::vector<std::string>& argv,
                    const std::function<bool(Child*, ProbeClock::time_point)>& arrived);

// Calls timeOne `runs` times and prints "run N: T ms" for each, then
// "median T ms". A run that returns a negative time ends it: "<probe>: run N:
// <failure>" goes to stderr and the result is false.
bool TimeRuns(int runs, const std::function<double()>& timeOne, const char* probe,
              const char* failure);
