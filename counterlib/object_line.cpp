// The diagnostic lines about one of the shared counter's objects.
#include "object_line.h"

#include <algorithm>  // for std::min
#include <cstring>    // for memcpy
#include <string>

static constexpr std::string_view kPrefix = "busyhook: shared counter ";
static constexpr std::string_view kLeftOut = "...";

static bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The path as it fits in `room` bytes: whole, or its start and end around "...".
static std::string FittedPath(std::string_view path, size_t room) {
    if (path.size() <= room) return std::string(path);
    if (room <= kLeftOut.size()) return std::string(kLeftOut.substr(0, room));
    const size_t kept = room - kLeftOut.size();
    // The end names the object, so it gets the larger part.
    size_t headEnd = kept / 3;
    size_t tailStart = path.size() - (kept - headEnd);
    while (headEnd > 0 && IsContinuationByte(path[headEnd])) --headEnd;
    while (tailStart < path.size() && IsContinuationByte(path[tailStart])) ++tailStart;
    std::string fitted(path.substr(0, headEnd));
    fitted += kLeftOut;
    fitted += path.substr(tailStart);
    return fitted;
}

void FormatObjectLine(char* line, std::string_view path, std::string_view rest) {
    // Prefix, path, a space, rest, newline and the terminating nul.
    const size_t fixed = kPrefix.size() + 1 + rest.size() + 2;
    const size_t room = fixed < kObjectLineSize ? kObjectLineSize - fixed : 0;
    std::string text(kPrefix);
    text += FittedPath(path, room);
    text += ' ';
    text += rest;
    // Only a rest longer than the whole line is cut; the newline stays.
    text.resize(std::min(text.size(), kObjectLineSize - 2));
    text += '\n';
    std::memcpy(line, text.c_str(), text.size() + 1);
}
