// The diagnostic lines about one of the shared counter's objects.
#pragma once

#include <cstddef>      // for size_t
#include <string_view>  // for the parts of the line

// Longest line written, newline included, and the room it is formed in.
constexpr size_t kObjectLineSize = 1024;

// Writes "busyhook: shared counter <path> <rest>\n" into `line` (of
// kObjectLineSize bytes, nul-terminated), whole however long the path: a path
// that leaves no room is shortened in its middle, "..." standing for what was
// left out (never inside a UTF-8 character), so that its start, its end (the
// object's name), `rest` and the newline are always there.
void FormatObjectLine(char* line, std::string_view path, std::string_view rest);
