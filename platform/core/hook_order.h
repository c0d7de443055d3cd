// Which of the hook's sources to open, from a list in the order tried, and saying which counts.
#pragma once

#include <cstdio>
#include <span>

#include "core/hook_source.h"

// The line written on a Wayland session when no source can count there.
inline constexpr const char* kNoSourceNotice =
    "busyhook: no input can be counted on this desktop; allow reading /dev/input "
    "(see busybar(1))\n";

// Opens the first source of the list that opens and returns it, nullptr when
// none does. With a stream for notices, one line there says what the source
// counts and misses, or that nothing can be counted.
const HookSource* OpenBestHookSource(std::span<const HookSource* const> order, FILE* notices);

// The source that OpenBestHookSource would open, tried and said the same way but
// closed again: for a process whose hook another process holds.
const HookSource* ProbeBestHookSource(std::span<const HookSource* const> order, FILE* notices);
