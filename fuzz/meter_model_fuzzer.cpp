// Fuzzes the meter model with arbitrary settings, values and rectangles, checking
// each result against the model's rules worked out in 64-bit arithmetic.
#include <fuzzer/FuzzedDataProvider.h>  // for splitting the input into values

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fake_pm.h"
#include "fuzz_check.h"
#include "meter.h"
#include "settings.h"

// Splits one input into settings, values and two rectangles, runs the meter model on them and
// compares its answers with ones worked out here. The settings and meterValue are globals shared
// with the model, so the entry point fills the settings before any check, and the helpers for the
// axis and the colours read them too. The order of the checks matters: the step check leaves a new
// meterValue for the repaint and paint checks after it, and the start value is then put back for a
// last paint check. Where no exact extent can be had, only the looser rules are checked.
static bool Fits(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

static bool SameRect(const RECTL& a, const RECTL& b) {
    return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight && a.yTop == b.yTop;
}

// The growth axis: x for a horizontal meter, y for a vertical one.
static LONG Low(const RECTL& r) { return settings.horizontal ? r.xLeft : r.yBottom; }
// The edges come straight from the input, so High may lie below Low and an extent may be negative.
static LONG High(const RECTL& r) { return settings.horizontal ? r.xRight : r.yTop; }

// `across` with its growth-axis edges replaced by low and high.
static RECTL Along(const RECTL& across, LONG low, LONG high) {
    RECTL r = across;
    (settings.horizontal ? r.xLeft : r.yBottom) = low;
    (settings.horizontal ? r.xRight : r.yTop) = high;
    return r;
}

static bool SameAcross(const RECTL& a, const RECTL& b) {
    return settings.horizontal ? a.yBottom == b.yBottom && a.yTop == b.yTop
                               : a.xLeft == b.xLeft && a.xRight == b.xRight;
}

// A value equal to a threshold belongs to the band above it. The order of the tests counts when
// the thresholds are reversed: with notify 50 and warn 20, 30 is green, 60 is red and nothing is
// yellow.
static LONG ExpectedColour(int32_t value) {
    if (value < settings.notifyThreshold) return CLR_GREEN;
    if (value < settings.warnThreshold) return CLR_YELLOW;
    return CLR_RED;
}

// extent × value / maxValue, exact where maxValue > 0, saturated to 32 bits.
static int32_t ExpectedBarEnd(int32_t extent, int32_t value) {
    // The product of two 32-bit values fits in 64 bits. Division truncates toward zero: extent 100
    // and maxValue 3 give 33 for value 1 and -33 for value -1. Callers make sure that maxValue is
    // above zero.
    return Saturated(int64_t{extent} * value / settings.maxValue);
}

// The client's extent on the growth axis, when the model can work it out exactly.
static bool ExactExtent(const RECTL& client, int32_t& extent) {
    const int64_t wide = int64_t{High(client)} - Low(client);
    if (settings.maxValue <= 0 || !Fits(wide)) return false;
    extent = static_cast<int32_t>(wide);
    return true;
}

static void CheckStep(int32_t start, bool up) {
    fake::Reset();
    meterValue = start;
    const StepResult result = StepMeter(up);
    Require(result.oldValue == start, "StepMeter reports the value it started from");
    Require(result.newValue == meterValue, "StepMeter reports the value it left");
    Require(result.changed == (result.oldValue != result.newValue),
            "StepMeter reports a change exactly when the value moved");
    // With the top below the bottom there is no range to clamp to, so only the reporting rules
    // above apply.
    if (settings.maxValue < minValue) return;

    // Widened before adding or negating, so that neither the sum nor the negation of the smallest
    // 32-bit step overflows.
    int64_t next = int64_t{start} + (up ? int64_t{settings.upStep} : -int64_t{settings.downStep});
    if (next > settings.maxValue) next = settings.maxValue;
    if (next < minValue) next = minValue;
    Require(meterValue == next, "StepMeter moves by the step and clamps to minValue..maxValue");

    // The value must have risen to the top. A start of 500 clamped down to a maxValue of 100 ends
    // at the top without an alert, as does a start already at 100.
    const bool reachesTop = meterValue == settings.maxValue && start < meterValue;
    const std::vector<std::string> beeps = fake::CallsStartingWith("DosBeep");
    if (reachesTop && settings.beepAtTop) {
        Require(beeps.size() == 1 && beeps[0] == "DosBeep(1440, 10)",
                "the step that reaches the top sounds one alert");
    } else {
        Require(beeps.empty(), "no other step sounds anything");
    }
}

static void CheckRepaintStrip(const RECTL& client, int32_t oldValue, int32_t newValue) {
    const RECTL strip = MeterStripToRepaint(client, oldValue, newValue);
    Require(SameAcross(strip, client), "the strip keeps the client's extent across the axis");
    if (oldValue == newValue) {
        Require(Low(strip) == High(strip), "a value that did not move repaints nothing");
        return;
    }

    int32_t extent = 0;
    if (!ExactExtent(client, extent)) return;
    const int32_t oldEnd = ExpectedBarEnd(extent, oldValue);
    const int32_t newEnd = ExpectedBarEnd(extent, newValue);
    // Within one band only the stretch between the two ends changes; a new band recolours the bar
    // from its low edge. With extent 200 and maxValue 100, going from 30 to 40 repaints 60 to 80,
    // or from Low(client) to 80 if the colour changes.
    const bool sameBand = ExpectedColour(oldValue) == ExpectedColour(newValue);
    RECTL expected;
    if (newValue > oldValue) {
        expected = Along(client, sameBand ? oldEnd : Low(client), newEnd);
    } else {
        // The strip of a falling value ends one past the old end, and that addition would overflow
        // here.
        if (oldEnd == std::numeric_limits<int32_t>::max()) return;
        expected = Along(client, sameBand ? newEnd : Low(client), oldEnd + 1);
    }
    Require(SameRect(strip, expected), "the strip runs between the old and the new end");
}

static void CheckPaintFills(const RECTL& client, const RECTL& update) {
    const PaintPlan plan = MeterPaintFills(client, update);
    // Checked first because count bounds the indexing of plan.fills below.
    Require(plan.count >= 0 && plan.count <= 2, "at most two fills");
    for (int i = 0; i < plan.count; ++i) {
        Require(SameAcross(plan.fills[i].rect, update),
                "each fill spans the update rectangle across the axis");
    }
    if (plan.count == 2) {
        Require(plan.fills[0].colour == ExpectedColour(meterValue) &&
                    plan.fills[1].colour == CLR_BACKGROUND,
                "the bar is filled before the background");
    }

    int32_t extent = 0;
    if (!ExactExtent(client, extent)) return;
    int32_t end = ExpectedBarEnd(extent, meterValue);
    // An empty bar is moved to -1 so that an update starting at 0 gets no bar fill; its background
    // then starts at -1.
    if (end == 0) end = -1;
    std::vector<Fill> expected;
    if (end >= Low(update)) {
        expected.push_back({Along(update, Low(update), end), ExpectedColour(meterValue)});
    }
    // Both tests include equality. For an update from 10 to 50, an end of 30 gives two fills
    // meeting at 30, an end of 50 gives a second fill of no extent, and an end of 5 gives only
    // background, from 5 to 50.
    if (High(update) >= end) {
        expected.push_back({Along(update, end, High(update)), CLR_BACKGROUND});
    }
    Require(plan.count == static_cast<int>(expected.size()), "the fills needed, no more");
    for (size_t i = 0; i < expected.size(); ++i) {
        Require(SameRect(plan.fills[i].rect, expected[i].rect) &&
                    plan.fills[i].colour == expected[i].colour,
                "each fill has its place and colour");
    }
}

static RECTL ConsumeRect(FuzzedDataProvider& input) {
    RECTL r;
    r.xLeft = input.ConsumeIntegral<int32_t>();
    r.yBottom = input.ConsumeIntegral<int32_t>();
    r.xRight = input.ConsumeIntegral<int32_t>();
    r.yTop = input.ConsumeIntegral<int32_t>();
    return r;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // Every setting is set anew for each input, so none carries over. The order of these reads
    // decides what the bytes of a saved input mean.
    settings.maxValue = input.ConsumeIntegral<int32_t>();
    settings.notifyThreshold = input.ConsumeIntegral<int32_t>();
    settings.warnThreshold = input.ConsumeIntegral<int32_t>();
    settings.upStep = input.ConsumeIntegral<int32_t>();
    settings.downStep = input.ConsumeIntegral<int32_t>();
    settings.checkSeconds = input.ConsumeIntegral<int32_t>();
    settings.horizontal = input.ConsumeBool();
    settings.beepAtTop = input.ConsumeBool();
    settings.xStyleOffsets = input.ConsumeBool();
    const int32_t start = input.ConsumeIntegral<int32_t>();
    const bool up = input.ConsumeBool();
    const int32_t oldValue = input.ConsumeIntegral<int32_t>();
    const int32_t newValue = input.ConsumeIntegral<int32_t>();
    const int32_t extent = input.ConsumeIntegral<int32_t>();
    const RECTL client = ConsumeRect(input);
    const RECTL update = ConsumeRect(input);

    Require(MeterColour(start) == ExpectedColour(start), "the colour of the value's band");
    if (settings.maxValue > 0) {
        Require(MeterBarEnd(extent, start) == ExpectedBarEnd(extent, start),
                "the bar end is extent * value / maxValue");
    } else {
        // Any value will do for a meter without a top; the sanitizers watch the arithmetic.
        MeterBarEnd(extent, start);
    }

    CheckStep(start, up);
    CheckRepaintStrip(client, oldValue, newValue);
    // meterValue now holds the result of CheckStep, so this pair is a move that the model itself
    // made.
    CheckRepaintStrip(client, start, meterValue);
    CheckPaintFills(client, update);
    // The start value may lie outside minValue..maxValue, so painting is checked with an unclamped
    // value as well.
    meterValue = start;
    CheckPaintFills(client, update);
    return 0;
}
