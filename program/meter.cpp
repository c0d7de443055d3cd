// The meter model: value, stepping, colour bands and the rectangles to repaint.
#include "meter.h"

#include "pm.h"
#include "settings.h"

int32_t meterValue = 0;

// The extent of `rect` on the growth axis, saturated to 32 bits for
// rectangles wider than the 32-bit range.
static int32_t GrowthExtent(const RECTL& rect) {
    if (settings.horizontal) return SaturateToLong(int64_t{rect.xRight} - rect.xLeft);
    return SaturateToLong(int64_t{rect.yTop} - rect.yBottom);
}

// Sets the low and high edges of `rect` on the growth axis.
static void SetGrowthEdges(RECTL& rect, int32_t low, int32_t high) {
    if (settings.horizontal) {
        rect.xLeft = low;
        rect.xRight = high;
    } else {
        rect.yBottom = low;
        rect.yTop = high;
    }
}

static int32_t GrowthLow(const RECTL& rect) {
    return settings.horizontal ? rect.xLeft : rect.yBottom;
}

static int32_t GrowthHigh(const RECTL& rect) {
    return settings.horizontal ? rect.xRight : rect.yTop;
}

LONG MeterColour(int32_t value) {
    if (value < settings.notifyThreshold) return CLR_GREEN;
    if (value < settings.warnThreshold) return CLR_YELLOW;
    return CLR_RED;
}

// extent * value / maxValue, truncated toward zero. The product is formed in
// 64 bits, so it cannot overflow; the quotient saturates to 32 bits. A meter
// whose top is not above 0 has no bar.
int32_t MeterBarEnd(int32_t extent, int32_t value) {
    if (settings.maxValue <= 0) return 0;
    return SaturateToLong(int64_t{extent} * value / settings.maxValue);
}

StepResult StepMeter(bool up) {
    const int32_t oldValue = meterValue;
    // In 64 bits no step size can overflow; the clamps bring it back into
    // 0..maxValue (or to 0 when maxValue is negative).
    int64_t next = up ? int64_t{oldValue} + settings.upStep : int64_t{oldValue} - settings.downStep;
    if (next > settings.maxValue) next = settings.maxValue;
    if (next < minValue) next = minValue;
    const int32_t newValue = static_cast<int32_t>(next);
    meterValue = newValue;
    if (newValue == settings.maxValue && oldValue < newValue && settings.beepAtTop) {
        DosBeep(1440, 10);
    }
    return {newValue != oldValue, oldValue, newValue};
}

RECTL MeterStripToRepaint(const RECTL& client, int32_t oldValue, int32_t newValue) {
    const int32_t extent = GrowthExtent(client);
    const int32_t oldEnd = MeterBarEnd(extent, oldValue);
    const int32_t newEnd = MeterBarEnd(extent, newValue);
    const bool sameBand = MeterColour(oldValue) == MeterColour(newValue);
    RECTL strip = client;
    if (newValue > oldValue) {
        SetGrowthEdges(strip, sameBand ? oldEnd : GrowthLow(client), newEnd);
    } else if (newValue < oldValue) {
        SetGrowthEdges(strip, sameBand ? newEnd : GrowthLow(client),
                       SaturateToLong(int64_t{oldEnd} + 1));
    } else {
        // Nothing changed: an empty strip at the bar's end.
        SetGrowthEdges(strip, oldEnd, oldEnd);
    }
    return strip;
}

PaintPlan MeterPaintFills(const RECTL& client, const RECTL& update) {
    int32_t end = MeterBarEnd(GrowthExtent(client), meterValue);
    // An end of 0 becomes -1, so that no bar at all is painted.
    if (end == 0) end = -1;
    PaintPlan plan{};
    if (end >= GrowthLow(update)) {
        Fill& bar = plan.fills[plan.count++];
        bar.rect = update;
        SetGrowthEdges(bar.rect, GrowthLow(update), end);
        bar.colour = MeterColour(meterValue);
    }
    if (GrowthHigh(update) >= end) {
        Fill& background = plan.fills[plan.count++];
        background.rect = update;
        SetGrowthEdges(background.rect, end, GrowthHigh(update));
        background.colour = CLR_BACKGROUND;
    }
    return plan;
}
