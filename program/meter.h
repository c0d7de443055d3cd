// The meter model: value, stepping, colour bands and what a step repaints.
#pragma once

#include <cstdint>

#include "pm.h"

// The current meter value, within minValue..settings.maxValue after a step.
extern int32_t meterValue;

struct StepResult {
    bool changed;
    int32_t oldValue;
    int32_t newValue;
};

struct Fill {
    RECTL rect;
    LONG colour;
};

struct PaintPlan {
    int count;  // 0, 1 or 2 fills, in the order they are made
    Fill fills[2];
};

// The colour index of the band that holds `value`.
LONG MeterColour(int32_t value);
// extent * value / maxValue toward zero, saturated to 32 bits; 0 when
// maxValue is not above 0.
int32_t MeterBarEnd(int32_t extent, int32_t value);
// Moves meterValue one step, clamped to 0..maxValue; the alert tone sounds
// on the step that reaches the top when beepAtTop is on.
StepResult StepMeter(bool up);
// The part of `client` to invalidate after a change from oldValue to
// newValue; for equal values an empty strip at the bar's end.
RECTL MeterStripToRepaint(const RECTL& client, int32_t oldValue, int32_t newValue);
// The fills, bar first, that repaint `update` for the current meterValue.
PaintPlan MeterPaintFills(const RECTL& client, const RECTL& update);
