// The meter's settings and the window geometry, read from the command line.
#pragma once

#include <cstdint>
#include <cstdio>

struct MeterSettings {
    int32_t maxValue = 180;        // the top of the bar
    int32_t notifyThreshold = 90;  // from here on the notify colour
    int32_t warnThreshold = 150;   // from here on the warn colour
    int32_t upStep = 4;            // units up after a busy period
    int32_t downStep = 12;         // units down after an idle period
    int32_t checkSeconds = 4;      // length of one period
    bool horizontal = false;       // the bar grows to the right instead of upwards
    bool beepAtTop = false;        // alert tone when the bar reaches maxValue
    bool xStyleOffsets = false;    // geometry offsets count as in X
};

struct WindowGeometry {
    int32_t width = 10;
    int32_t height = 234;
    int32_t xOffset = 0;       // as typed after its sign, until placement rewrites it
    bool xFromFarEdge = true;  // the x offset had a minus sign
    int32_t yOffset = 0;
    bool yFromFarEdge = false;  // the y offset had a minus sign
};

constexpr int32_t minValue = 0;

// The process-wide records: written while the command line is read and by
// placement, read-only afterwards.
extern MeterSettings settings;
extern WindowGeometry geometry;

// Reads the arguments after the program name (argv[0]) up to the null entry
// into the two records, writing the geometry line to `diagnostics` as a
// six-field geometry is read. Returns false when the command line must be
// rejected (a fault while reading or a failed check). Never ends the process.
bool ReadSettings(const char* const* argv, MeterSettings& meter, WindowGeometry& window,
                  FILE* diagnostics);

// The exit statuses of the program.
constexpr int kExitBadCommandLine = 99;
constexpr int kExitProgramEnd = 90;
