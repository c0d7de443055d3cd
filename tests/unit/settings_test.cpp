// Tests of the command-line reader: settings, geometry, verdict and the geometry line.
#include "settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>  // for free
#include <string>
#include <vector>

namespace {

struct Outcome {
    bool accepted;
    MeterSettings meter;
    WindowGeometry window;
    std::string diagnostics;  // what had been flushed to the stream on return
};

// Reads "busybar" followed by `args` into fresh records.
Outcome Read(const std::vector<const char*>& args) {
    std::vector<const char*> argv{"busybar"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(nullptr);
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    Outcome outcome{};
    outcome.accepted = ReadSettings(argv.data(), outcome.meter, outcome.window, stream);
    // The buffer and size follow the stream only as it is flushed.
    if (size > 0) outcome.diagnostics.assign(buffer, size);
    std::fclose(stream);
    std::free(buffer);
    return outcome;
}

void ExpectSettings(const MeterSettings& got, const MeterSettings& want) {
    EXPECT_EQ(got.maxValue, want.maxValue);
    EXPECT_EQ(got.notifyThreshold, want.notifyThreshold);
    EXPECT_EQ(got.warnThreshold, want.warnThreshold);
    EXPECT_EQ(got.upStep, want.upStep);
    EXPECT_EQ(got.downStep, want.downStep);
    EXPECT_EQ(got.checkSeconds, want.checkSeconds);
    EXPECT_EQ(got.horizontal, want.horizontal);
    EXPECT_EQ(got.beepAtTop, want.beepAtTop);
    EXPECT_EQ(got.xStyleOffsets, want.xStyleOffsets);
}

void ExpectGeometry(const WindowGeometry& got, const WindowGeometry& want) {
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.xOffset, want.xOffset);
    EXPECT_EQ(got.xFromFarEdge, want.xFromFarEdge);
    EXPECT_EQ(got.yOffset, want.yOffset);
    EXPECT_EQ(got.yFromFarEdge, want.yFromFarEdge);
}

using Changes = void (*)(MeterSettings&, WindowGeometry&);

void Unchanged(MeterSettings&, WindowGeometry&) {}

struct ArgumentCase {
    std::vector<const char*> args;
    bool accepted;
    Changes changes;  // what the records hold beyond their defaults
    const char* diagnostics;
};

const ArgumentCase kArgumentCases[] = {
    {{}, true, Unchanged, ""},
    {{"-"}, true, Unchanged, ""},
    // Flags, run together or not; the later of -h and -v wins.
    {{"-hv"}, true, Unchanged, ""},
    {{"-vh"}, true, [](MeterSettings& m, WindowGeometry&) { m.horizontal = true; }, ""},
    {{"-b", "-x"},
     true,
     [](MeterSettings& m, WindowGeometry&) {
         m.beepAtTop = true;
         m.xStyleOffsets = true;
     },
     ""},
    // Unknown letters are faults, but the scan of the letters goes on.
    {{"-?"}, false, Unchanged, ""},
    {{"-hq"}, false, [](MeterSettings& m, WindowGeometry&) { m.horizontal = true; }, ""},
    {{"-qh"}, false, [](MeterSettings& m, WindowGeometry&) { m.horizontal = true; }, ""},
    // Value letters take the following arguments in turn.
    {{"-m"}, false, Unchanged, ""},
    {{"-mn", "200", "100"},
     true,
     [](MeterSettings& m, WindowGeometry&) {
         m.maxValue = 200;
         m.notifyThreshold = 100;
     },
     ""},
    {{"-m", "200", "-n", "100"},
     true,
     [](MeterSettings& m, WindowGeometry&) {
         m.maxValue = 200;
         m.notifyThreshold = 100;
     },
     ""},
    {{"-mn", "200"}, false, [](MeterSettings& m, WindowGeometry&) { m.maxValue = 200; }, ""},
    {{"-c", "7", "-d", "5", "-u", "2", "-w", "120"},
     true,
     [](MeterSettings& m, WindowGeometry&) {
         m.checkSeconds = 7;
         m.downStep = 5;
         m.upStep = 2;
         m.warnThreshold = 120;
     },
     ""},
    // A value argument is never an option itself, whatever it looks like.
    {{"-u", "-3"}, true, [](MeterSettings& m, WindowGeometry&) { m.upStep = -3; }, ""},
    {{"-u", "-h"}, true, [](MeterSettings& m, WindowGeometry&) { m.upStep = 0; }, ""},
    {{"-d", "100x50-1-1"}, true, [](MeterSettings& m, WindowGeometry&) { m.downStep = 100; }, ""},
    // The digits of -m200 are letters; m still takes the next argument.
    {{"-m200", "170"}, false, [](MeterSettings& m, WindowGeometry&) { m.maxValue = 170; }, ""},
    {{"-c", "0"}, true, [](MeterSettings& m, WindowGeometry&) { m.checkSeconds = 0; }, ""},
    {{"-c", "-1"}, true, [](MeterSettings& m, WindowGeometry&) { m.checkSeconds = -1; }, ""},
    // The checks, at and beside each boundary.
    {{"-n", "0"}, false, [](MeterSettings& m, WindowGeometry&) { m.notifyThreshold = 0; }, ""},
    {{"-n", "1"}, true, [](MeterSettings& m, WindowGeometry&) { m.notifyThreshold = 1; }, ""},
    {{"-n", "150"}, false, [](MeterSettings& m, WindowGeometry&) { m.notifyThreshold = 150; }, ""},
    {{"-w", "90"}, false, [](MeterSettings& m, WindowGeometry&) { m.warnThreshold = 90; }, ""},
    {{"-w", "91"}, true, [](MeterSettings& m, WindowGeometry&) { m.warnThreshold = 91; }, ""},
    {{"-w", "180"}, false, [](MeterSettings& m, WindowGeometry&) { m.warnThreshold = 180; }, ""},
    {{"-m", "2"}, false, [](MeterSettings& m, WindowGeometry&) { m.maxValue = 2; }, ""},
    {{"-m", "150"}, false, [](MeterSettings& m, WindowGeometry&) { m.maxValue = 150; }, ""},
    {{"-m", "151"}, true, [](MeterSettings& m, WindowGeometry&) { m.maxValue = 151; }, ""},
    {{"-u", "180"}, true, [](MeterSettings& m, WindowGeometry&) { m.upStep = 180; }, ""},
    {{"-u", "181"}, false, [](MeterSettings& m, WindowGeometry&) { m.upStep = 181; }, ""},
    {{"-d", "180"}, true, [](MeterSettings& m, WindowGeometry&) { m.downStep = 180; }, ""},
    {{"-d", "181"}, false, [](MeterSettings& m, WindowGeometry&) { m.downStep = 181; }, ""},
    {{"-m", "3", "-n", "1", "-w", "2", "-u", "1", "-d", "3"},
     true,
     [](MeterSettings& m, WindowGeometry&) {
         m.maxValue = 3;
         m.notifyThreshold = 1;
         m.warnThreshold = 2;
         m.upStep = 1;
         m.downStep = 3;
     },
     ""},
    {{"-m", "2147483647", "-u", "2147483647", "-d", "-2147483648"},
     true,
     [](MeterSettings& m, WindowGeometry&) {
         m.maxValue = INT32_MAX;
         m.upStep = INT32_MAX;
         m.downStep = INT32_MIN;
     },
     ""},
    // Geometries: two fields set the size only, six write the line.
    {{"100x50"},
     true,
     [](MeterSettings&, WindowGeometry& g) {
         g.width = 100;
         g.height = 50;
     },
     ""},
    {{"100x50-0+0"},
     true,
     [](MeterSettings&, WindowGeometry& g) {
         g.width = 100;
         g.height = 50;
     },
     "Got: width = 100, height = 50, xoffset = -0, yoffset = +0\n"},
    {{"100x50+5+5abc"},
     true,
     [](MeterSettings&, WindowGeometry& g) {
         g.width = 100;
         g.height = 50;
         g.xOffset = 5;
         g.xFromFarEdge = false;
         g.yOffset = 5;
     },
     "Got: width = 100, height = 50, xoffset = +5, yoffset = +5\n"},
    {{"100x50x5x5"},
     true,
     [](MeterSettings&, WindowGeometry& g) {
         g.width = 100;
         g.height = 50;
         g.xOffset = 5;
         g.xFromFarEdge = false;
         g.yOffset = 5;
     },
     "Got: width = 100, height = 50, xoffset = +5, yoffset = +5\n"},
    // Numbers skip white space before them; the sign characters take any
    // character, a blank too.
    {{"100x 50+ 5- 5"},
     true,
     [](MeterSettings&, WindowGeometry& g) {
         g.width = 100;
         g.height = 50;
         g.xOffset = 5;
         g.xFromFarEdge = false;
         g.yOffset = 5;
         g.yFromFarEdge = true;
     },
     "Got: width = 100, height = 50, xoffset = +5, yoffset = -5\n"},
    {{"100x50 7-8"},
     true,
     [](MeterSettings&, WindowGeometry& g) {
         g.width = 100;
         g.height = 50;
         g.xOffset = 7;
         g.xFromFarEdge = false;
         g.yOffset = 8;
         g.yFromFarEdge = true;
     },
     "Got: width = 100, height = 50, xoffset = +7, yoffset = -8\n"},
    // A signed number after the sign character is kept as typed.
    {{"100x50+-5--5"},
     true,
     [](MeterSettings&, WindowGeometry& g) {
         g.width = 100;
         g.height = 50;
         g.xOffset = -5;
         g.xFromFarEdge = false;
         g.yOffset = -5;
         g.yFromFarEdge = true;
     },
     "Got: width = 100, height = 50, xoffset = +-5, yoffset = --5\n"},
    // Later geometries override earlier ones, a two-field one only the size.
    {{"100x50-5-5", "200x300"},
     true,
     [](MeterSettings&, WindowGeometry& g) {
         g.width = 200;
         g.height = 300;
         g.xOffset = 5;
         g.yOffset = 5;
         g.yFromFarEdge = true;
     },
     "Got: width = 100, height = 50, xoffset = -5, yoffset = -5\n"},
    {{"100x50+1+2", "30x40-3-4"},
     true,
     [](MeterSettings&, WindowGeometry& g) {
         g.width = 30;
         g.height = 40;
         g.xOffset = 3;
         g.yOffset = 4;
         g.yFromFarEdge = true;
     },
     "Got: width = 100, height = 50, xoffset = +1, yoffset = +2\n"
     "Got: width = 30, height = 40, xoffset = -3, yoffset = -4\n"},
    // Every argument is read after a fault, so the line may come before the verdict.
    {{"-q", "100x50+0+0"},
     false,
     [](MeterSettings&, WindowGeometry& g) {
         g.width = 100;
         g.height = 50;
         g.xFromFarEdge = false;
     },
     "Got: width = 100, height = 50, xoffset = +0, yoffset = +0\n"},
    // Numbers beyond 32 bits saturate.
    {{"99999999999x50+99999999999-99999999999"},
     true,
     [](MeterSettings&, WindowGeometry& g) {
         g.width = INT32_MAX;
         g.height = 50;
         g.xOffset = INT32_MAX;
         g.xFromFarEdge = false;
         g.yOffset = INT32_MAX;
         g.yFromFarEdge = true;
     },
     "Got: width = 2147483647, height = 50, xoffset = +2147483647, yoffset = -2147483647\n"},
    {{"100x50+-99999999999+0"},
     true,
     [](MeterSettings&, WindowGeometry& g) {
         g.width = 100;
         g.height = 50;
         g.xOffset = INT32_MIN;
         g.xFromFarEdge = false;
     },
     "Got: width = 100, height = 50, xoffset = +-2147483648, yoffset = +0\n"},
    // Field counts other than 2 and 6, and arguments that are no geometry.
    {{"100"}, false, Unchanged, ""},
    {{"100X50"}, false, Unchanged, ""},
    {{"100 x50"}, false, Unchanged, ""},
    {{"100x"}, false, Unchanged, ""},
    {{"100x50a"}, false, Unchanged, ""},
    {{"100x50-"}, false, Unchanged, ""},
    {{"100x50+5"}, false, Unchanged, ""},
    {{"100x50+5+"}, false, Unchanged, ""},
    {{"100x50+5+x"}, false, Unchanged, ""},
    {{"abc"}, false, Unchanged, ""},
    {{""}, false, Unchanged, ""},
    {{" 100x50"}, false, Unchanged, ""},
    {{"+100x50"}, false, Unchanged, ""},
    // Two fields that fail the size checks.
    {{"0x50"},
     false,
     [](MeterSettings&, WindowGeometry& g) {
         g.width = 0;
         g.height = 50;
     },
     ""},
    {{"100x-50"},
     false,
     [](MeterSettings&, WindowGeometry& g) {
         g.width = 100;
         g.height = -50;
     },
     ""},
};

TEST(ReadSettings, TableOfArgumentLists) {
    for (const ArgumentCase& c : kArgumentCases) {
        std::string shown;
        for (const char* arg : c.args) shown += std::string(" [") + arg + "]";
        SCOPED_TRACE("arguments:" + shown);
        MeterSettings wantMeter;
        WindowGeometry wantWindow;
        c.changes(wantMeter, wantWindow);

        const Outcome got = Read(c.args);
        EXPECT_EQ(got.accepted, c.accepted);
        ExpectSettings(got.meter, wantMeter);
        ExpectGeometry(got.window, wantWindow);
        EXPECT_EQ(got.diagnostics, c.diagnostics);
    }
}

// Option values convert like atoi, saturating beyond the 32-bit range.
TEST(ReadSettings, ValuesConvertLikeAtoi) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"42", 42},
        {"010", 10},
        {"0x10", 0},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {" \t\n\v\f\r7", 7},
        {"+7", 7},
        {"-7", -7},
        {"- 7", 0},
        {"+-7", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"-99999999999999999999999999", INT32_MIN},
        {"00000000000000000000000000012", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("value [") + c.text + "]");
        const Outcome got = Read({"-c", c.text});
        EXPECT_TRUE(got.accepted);
        EXPECT_EQ(got.meter.checkSeconds, c.value);
    }
}

// An argument list without even the program name has nothing to read.
TEST(ReadSettings, EmptyListKeepsTheDefaults) {
    const char* const argv[] = {nullptr};
    MeterSettings meter;
    WindowGeometry window;
    EXPECT_TRUE(ReadSettings(argv, meter, window, stderr));
    ExpectSettings(meter, MeterSettings{});
    ExpectGeometry(window, WindowGeometry{});
}

}  // namespace
