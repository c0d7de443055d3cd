// Fuzzes the command-line reader and the window placement with argument lists
// made from the input: entries split at NUL bytes, the first one the program name.
#include <cinttypes>  // for PRId32
#include <cstddef>
#include <cstdint>
#include <cstdio>   // for open_memstream
#include <cstdlib>  // for free
#include <cstring>  // for memcpy
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "fake_pm.h"
#include "fuzz_check.h"
#include "placement.h"
#include "settings.h"

// Screen sizes the placement is tried against, ordinary and absurd.
static constexpr struct {
    LONG cx;
    LONG cy;
} screens[] = {
    {1024, 768},
    {0, 0},
    {1, 1},
    {std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::max()},
    {std::numeric_limits<LONG>::min(), -1},
};

// What one run of the reader produced.
struct Reading {
    // The range rules are checked only when this is true; the diagnostics and the placement are
    // checked for refused argument lists too.
    bool accepted;
    MeterSettings meter;
    WindowGeometry window;
    std::string diagnostics;
};

// Compares field by field, so a setting added to MeterSettings has to be added here as well, or a
// difference in it would go unnoticed.
static bool SameSettings(const MeterSettings& a, const MeterSettings& b) {
    return a.maxValue == b.maxValue && a.notifyThreshold == b.notifyThreshold &&
           a.warnThreshold == b.warnThreshold && a.upStep == b.upStep && a.downStep == b.downStep &&
           a.checkSeconds == b.checkSeconds && a.horizontal == b.horizontal &&
           a.beepAtTop == b.beepAtTop && a.xStyleOffsets == b.xStyleOffsets;
}

static bool SameGeometry(const WindowGeometry& a, const WindowGeometry& b) {
    return a.width == b.width && a.height == b.height && a.xOffset == b.xOffset &&
           a.xFromFarEdge == b.xFromFarEdge && a.yOffset == b.yOffset &&
           a.yFromFarEdge == b.yFromFarEdge;
}

// Runs `write` against a memory stream and returns what it wrote.
template <typename Writer>
static std::string Captured(Writer write) {
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    Require(stream != nullptr, "open_memstream works");
    write(stream);
    // open_memstream settles text and size only on a flush or close, so the stream is closed
    // before either is read. The buffer then belongs to this function, which frees it after
    // copying.
    std::fclose(stream);
    std::string result(text, size);
    std::free(text);
    return result;
}

// argv must end with a null pointer. Each call starts from freshly initialised records, so two
// runs over the same arguments can be compared whole.
static Reading Read(const char* const* argv) {
    Reading reading{};
    reading.diagnostics = Captured([&](FILE* stream) {
        reading.accepted = ReadSettings(argv, reading.meter, reading.window, stream);
    });
    return reading;
}

// The sign printed first tells which edge the offset counts from and is not the number's own: an
// offset of -5 from the far edge gives "--5". The longest text is 47 characters, which fits the
// buffer.
static std::string OffsetsText(const WindowGeometry& window) {
    char text[64];
    std::snprintf(text, sizeof text, "xoffset = %c%" PRId32 ", yoffset = %c%" PRId32 "\n",
                  window.xFromFarEdge ? '-' : '+', window.xOffset, window.yFromFarEdge ? '-' : '+',
                  window.yOffset);
    return text;
}

// Every line written is a complete geometry line; offsets change only with a
// six-field geometry, so the last line shows the offsets the reader ends with.
static void CheckDiagnostics(const Reading& reading, size_t argumentCount) {
    std::string_view rest = reading.diagnostics;
    std::string_view lastLine;
    size_t lines = 0;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        // This has to come before the prefix is removed: with npos, end + 1 wraps to 0, nothing
        // would be removed and the loop would not end.
        Require(end != std::string_view::npos, "each diagnostic line is complete");
        // The newline stays in the line because OffsetsText ends with one and the two are compared
        // below.
        lastLine = rest.substr(0, end + 1);
        Require(lastLine.starts_with("Got: width = "), "only geometry lines are written");
        rest.remove_prefix(end + 1);
        ++lines;
    }
    Require(lines <= argumentCount, "at most one line per argument");
    if (lines == 0) {
        const WindowGeometry defaults{};
        Require(OffsetsText(reading.window) == OffsetsText(defaults),
                "without a six-field geometry the offsets keep their defaults");
    } else {
        Require(lastLine.ends_with(OffsetsText(reading.window)),
                "the last geometry line shows the offsets that were kept");
    }
}

static void CheckAccepted(const Reading& reading) {
    const MeterSettings& m = reading.meter;
    Require(minValue < m.maxValue, "minValue < maxValue");
    Require(minValue < m.notifyThreshold, "minValue < notifyThreshold");
    Require(m.notifyThreshold < m.maxValue, "notifyThreshold < maxValue");
    Require(m.notifyThreshold < m.warnThreshold, "notifyThreshold < warnThreshold");
    Require(m.warnThreshold < m.maxValue, "warnThreshold < maxValue");
    // Taken in 64 bits because the difference of two 32-bit values may not fit in 32.
    const int64_t range = int64_t{m.maxValue} - minValue;
    Require(m.upStep <= range, "upStep <= maxValue - minValue");
    Require(m.downStep <= range, "downStep <= maxValue - minValue");
    Require(reading.window.width > 0, "width > 0");
    Require(reading.window.height > 0, "height > 0");
}

// Placement rewrites the offsets as the bottom-left corner, with arithmetic that
// saturates to 32 bits instead of overflowing, and writes its two lines.
static void CheckPlacement(const WindowGeometry& read, bool xStyleOffsets, LONG cx, LONG cy) {
    fake::Reset();
    fake::results.screenWidth = cx;
    fake::results.screenHeight = cy;
    // PlaceWindow changes its record in place, so it gets a copy and the expected corner is worked
    // out from the untouched original.
    WindowGeometry placed = read;
    const std::string lines =
        Captured([&](FILE* stream) { PlaceWindow(placed, xStyleOffsets, stream); });

    // From the far edge, a window 200 wide with offset 10 on a screen of 1024 starts at 1024 - 10
    // - 200 = 814. An offset from the near edge is already the corner and stays as it is.
    const int32_t x =
        read.xFromFarEdge ? Saturated(int64_t{cx} - read.xOffset - read.width) : read.xOffset;
    // X-style offsets count from the top unless the far edge is flagged; the others count from the
    // bottom unless it is. With X style, no flag, offset 20, height 100 and a screen of 768, the
    // bottom edge lands at 768 - 20 - 100 = 648.
    const bool yFromTop = xStyleOffsets ? !read.yFromFarEdge : read.yFromFarEdge;
    const int32_t y = yFromTop ? Saturated(int64_t{cy} - read.yOffset - read.height) : read.yOffset;
    Require(SameGeometry(placed, WindowGeometry{read.width, read.height, x, false, y, false}),
            "placement gives the saturated corner and clears both flags");

    char expected[160];
    std::snprintf(expected, sizeof expected,
                  "Window size is %" PRId32 " x %" PRId32 "\nWindow to be created at: %" PRId32
                  ", %" PRId32 ", of size %" PRId32 " x %" PRId32 "\n",
                  cx, cy, x, y, read.width, read.height);
    Require(lines == expected, "placement writes its two lines");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each entry in a buffer of its own size, so that reading past its end is caught.
    std::vector<std::vector<char>> entries;
    size_t start = 0;
    // Runs one step past the data so that the last entry is closed without a NUL of its own. Bytes
    // "a", NUL, "b" give two entries, and an empty input gives one empty entry, so there is always
    // a program name.
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            std::vector<char>& entry = entries.emplace_back(i - start + 1, '\0');
            // An empty entry skips the copy, since data may be null for an empty input and memcpy
            // must not be given a null pointer even for zero bytes.
            if (i > start) std::memcpy(entry.data(), data + start, i - start);
            start = i + 1;
        }
    }
    std::vector<const char*> argv;
    for (const std::vector<char>& entry : entries) argv.push_back(entry.data());
    argv.push_back(nullptr);

    const Reading first = Read(argv.data());
    const Reading again = Read(argv.data());
    Require(first.accepted == again.accepted && SameSettings(first.meter, again.meter) &&
                SameGeometry(first.window, again.window) && first.diagnostics == again.diagnostics,
            "reading the same arguments twice gives the same result");
    // The global records are not written in this file, so a value other than the default here
    // means that the reader reached past its parameters.
    Require(SameSettings(settings, MeterSettings{}) && SameGeometry(geometry, WindowGeometry{}),
            "the reader writes only the records it is given");

    // The program name is not an argument, hence one less; entries is never empty, so this cannot
    // wrap.
    CheckDiagnostics(first, entries.size() - 1);
    if (first.accepted) CheckAccepted(first);

    for (const auto& screen : screens) {
        CheckPlacement(first.window, first.meter.xStyleOffsets, screen.cx, screen.cy);
        // The opposite offset style is tried as well, so both vertical directions are covered
        // whatever the arguments chose.
        CheckPlacement(first.window, !first.meter.xStyleOffsets, screen.cx, screen.cy);
    }
    return 0;
}
