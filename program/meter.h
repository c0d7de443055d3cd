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

LONG MeterColour(int32_t value);
int32_t BarEnd(int32_t extent, int32_t value);
StepResult Step(bool up);
RECTL RepaintStrip(const RECTL& client, int32_t oldValue, int32_t newValue);
PaintPlan PaintFills(const RECTL& client, const RECTL& update);
