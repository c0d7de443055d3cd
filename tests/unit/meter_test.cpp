// Tests of the meter model: stepping, colour bands and the rectangles to repaint.
#include "meter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fake_pm.h"
#include "settings.h"

namespace {

// Every test starts from the default settings, the value 0 and a fresh fake.
class MeterModel : public ::testing::Test {
protected:
    void SetUp() override {
        settings = MeterSettings{};
        meterValue = 0;
        fake::Reset();
    }
    void TearDown() override {
        settings = MeterSettings{};
        meterValue = 0;
    }
};

// A rectangle with its edges on the growth axis (low, high) and across it
// (crossLow, crossHigh), laid out for the current orientation.
RECTL Oriented(int32_t low, int32_t high, int32_t crossLow, int32_t crossHigh) {
    if (settings.horizontal) return RECTL{low, crossLow, high, crossHigh};
    return RECTL{crossLow, low, crossHigh, high};
}

std::string Show(const RECTL& r) {
    return "{" + std::to_string(r.xLeft) + "," + std::to_string(r.yBottom) + "," +
           std::to_string(r.xRight) + "," + std::to_string(r.yTop) + "}";
}

const std::vector<std::string> alertTone{"DosBeep(1440, 10)"};

TEST_F(MeterModel, ColourBandsChangeAtTheThresholds) {
    const struct {
        int32_t value;
        LONG colour;
    } cases[] = {
        {INT32_MIN, CLR_GREEN}, {0, CLR_GREEN}, {89, CLR_GREEN}, {90, CLR_YELLOW},
        {149, CLR_YELLOW},      {150, CLR_RED}, {180, CLR_RED},  {INT32_MAX, CLR_RED},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MeterColour(c.value), c.colour) << "value " << c.value;
    }
}

TEST_F(MeterModel, BarEndIsTheTruncatedProportionWithoutOverflow) {
    const struct {
        int32_t maxValue;
        int32_t extent;
        int32_t value;
        int32_t end;
    } cases[] = {
        {180, 234, 0, 0},
        {180, 234, 4, 5},
        {180, 234, 92, 119},
        {180, 234, 180, 234},
        {180, 10, 17, 0},
        {180, 10, 18, 1},
        {180, 234, -91, -118},  // truncated toward zero
        // The product exceeds 32 bits; the quotient does not.
        {3000000, 1000, 3000000, 1000},
        {3000000, 1000, 1500000, 500},
        // The quotient exceeds 32 bits and saturates.
        {1, INT32_MAX, INT32_MAX, INT32_MAX},
        {1, INT32_MIN, INT32_MAX, INT32_MIN},
        // No positive top: no bar, and no division by zero.
        {0, 234, 90, 0},
        {-5, 234, 90, 0},
    };
    for (const auto& c : cases) {
        settings.maxValue = c.maxValue;
        EXPECT_EQ(MeterBarEnd(c.extent, c.value), c.end)
            << "maxValue " << c.maxValue << ", extent " << c.extent << ", value " << c.value;
    }
}

TEST_F(MeterModel, StepMovesClampsAndSoundsOnlyOnReachingTheTop) {
    const struct {
        const char* what;
        int32_t maxValue;
        int32_t upStep;
        int32_t downStep;
        bool beepAtTop;
        int32_t from;
        bool up;
        int32_t to;
        bool beeps;
    } cases[] = {
        {"down at the floor", 180, 4, 12, false, 0, false, 0, false},
        {"up from the floor", 180, 4, 12, false, 0, true, 4, false},
        {"down", 180, 4, 12, false, 100, false, 88, false},
        {"down clamps to 0", 180, 4, 12, false, 5, false, 0, false},
        {"up clamps to the top", 180, 4, 12, false, 178, true, 180, false},
        {"reaching the top sounds", 180, 4, 12, true, 176, true, 180, true},
        {"clamping to the top sounds", 180, 4, 12, true, 178, true, 180, true},
        {"staying at the top is silent", 180, 4, 12, true, 180, true, 180, false},
        {"going down is silent", 180, 4, 12, true, 180, false, 168, false},
        {"a negative up step lowers", 180, -3, 12, true, 10, true, 7, false},
        {"a negative down step raises", 180, 4, -20, true, 170, false, 180, true},
        {"a zero step changes nothing", 180, 0, 12, true, 50, true, 50, false},
        // Steps at the ends of the 32-bit range.
        {"largest up step", 180, INT32_MAX, 12, true, 100, true, 180, true},
        {"smallest up step", 180, INT32_MIN, 12, false, 100, true, 0, false},
        {"largest down step", 180, 4, INT32_MAX, false, 100, false, 0, false},
        {"smallest down step", 180, 4, INT32_MIN, true, 100, false, 180, true},
        {"largest top", INT32_MAX, INT32_MAX, 12, true, INT32_MAX - 1, true, INT32_MAX, true},
        // A value above the top (never reached by stepping) comes down to it silently.
        {"above the top", 180, 4, 12, true, 200, true, 180, false},
        // With no positive top the floor wins.
        {"negative top", -10, 4, 12, true, 0, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings.maxValue = c.maxValue;
        settings.upStep = c.upStep;
        settings.downStep = c.downStep;
        settings.beepAtTop = c.beepAtTop;
        meterValue = c.from;
        fake::Reset();

        const StepResult result = StepMeter(c.up);
        EXPECT_EQ(meterValue, c.to);
        EXPECT_EQ(result.oldValue, c.from);
        EXPECT_EQ(result.newValue, c.to);
        EXPECT_EQ(result.changed, c.from != c.to);
        EXPECT_EQ(fake::CallsStartingWith("DosBeep"),
                  c.beeps ? alertTone : std::vector<std::string>{});
    }
}

// Growth-axis edges of the strip for a client 10 across and 234 along the
// axis, the same for both orientations.
TEST_F(MeterModel, RepaintStripCoversTheChangeOrTheWholeBarOnABandChange) {
    const struct {
        int32_t from;
        int32_t to;
        int32_t low;
        int32_t high;
    } cases[] = {
        {0, 4, 0, 5},  // same band: old end to new end
        {4, 8, 5, 10},
        {88, 92, 0, 119},   // green to yellow: from the edge to the new end
        {100, 88, 0, 131},  // yellow to green: from the edge to one past the old end
        {180, 168, 218, 235},
        {10, 7, 9, 14},      // a shrink within the band: new end to one past the old end
        {150, 140, 0, 196},  // red to yellow
        {140, 150, 0, 195},  // yellow to red
        {0, 180, 0, 234},
        {180, 0, 0, 235},
    };
    for (const bool horizontal : {false, true}) {
        settings.horizontal = horizontal;
        const RECTL client = Oriented(0, 234, 0, 10);
        for (const auto& c : cases) {
            const RECTL want = Oriented(c.low, c.high, 0, 10);
            const RECTL got = MeterStripToRepaint(client, c.from, c.to);
            EXPECT_EQ(Show(got), Show(want))
                << (horizontal ? "horizontal" : "vertical") << ", " << c.from << " to " << c.to;
        }
    }
}

TEST_F(MeterModel, RepaintStripIsDefinedForExtremeClients) {
    // The extent of a client spanning the whole 32-bit range saturates, and
    // one past the old end stays in range.
    const RECTL huge{0, INT32_MIN, 10, INT32_MAX};
    EXPECT_EQ(Show(MeterStripToRepaint(huge, 180, 170)), Show(RECTL{0, 2028178999, 10, INT32_MAX}));
    EXPECT_EQ(Show(MeterStripToRepaint(huge, 0, 4)), Show(RECTL{0, 0, 10, 47721858}));
    // Equal values repaint nothing: an empty strip at the bar's end.
    const RECTL client{0, 0, 10, 234};
    EXPECT_EQ(Show(MeterStripToRepaint(client, 100, 100)), Show(RECTL{0, 130, 10, 130}));
}

struct FillCase {
    const char* what;
    int32_t extent;  // of the client on the growth axis
    int32_t value;
    int32_t updateLow;
    int32_t updateHigh;
    int count;
    LONG colours[2];
    int32_t edges[2][2];  // growth-axis low and high edge of each fill
};

// Fills on the growth axis; across it each fill spans the update rectangle
// (2 to 8 here, inside a client 10 across) in both orientations.
TEST_F(MeterModel, PaintFillsSplitTheUpdateAtTheBarEnd) {
    const FillCase cases[] = {
        {"empty meter", 234, 0, 0, 234, 1, {CLR_BACKGROUND}, {{-1, 234}}},
        {"a short bar", 234, 4, 0, 234, 2, {CLR_GREEN, CLR_BACKGROUND}, {{0, 5}, {5, 234}}},
        {"full meter", 234, 180, 0, 234, 2, {CLR_RED, CLR_BACKGROUND}, {{0, 234}, {234, 234}}},
        {"update inside the bar", 234, 100, 20, 40, 1, {CLR_YELLOW}, {{20, 130}}},
        {"update beyond the bar", 234, 100, 140, 200, 1, {CLR_BACKGROUND}, {{130, 200}}},
        {"update at the bar end",
         234,
         100,
         130,
         131,
         2,
         {CLR_YELLOW, CLR_BACKGROUND},
         {{130, 130}, {130, 131}}},
        // The end, not the value, decides the -1: 10 pixels at 180 show
        // nothing below 18.
        {"end 0 at value 1", 10, 1, 0, 10, 1, {CLR_BACKGROUND}, {{-1, 10}}},
        {"end 0 at value 17", 10, 17, 0, 10, 1, {CLR_BACKGROUND}, {{-1, 10}}},
        {"end 1 at value 18", 10, 18, 0, 10, 2, {CLR_GREEN, CLR_BACKGROUND}, {{0, 1}, {1, 10}}},
        {"end 0 under an update from -1",
         10,
         17,
         -1,
         10,
         2,
         {CLR_GREEN, CLR_BACKGROUND},
         {{-1, -1}, {-1, 10}}},
    };
    for (const bool horizontal : {false, true}) {
        settings.horizontal = horizontal;
        for (const FillCase& c : cases) {
            SCOPED_TRACE(std::string(horizontal ? "horizontal, " : "vertical, ") + c.what);
            meterValue = c.value;
            const PaintPlan plan = MeterPaintFills(Oriented(0, c.extent, 0, 10),
                                                   Oriented(c.updateLow, c.updateHigh, 2, 8));
            ASSERT_EQ(plan.count, c.count);
            for (int i = 0; i < c.count; ++i) {
                EXPECT_EQ(plan.fills[i].colour, c.colours[i]) << "fill " << i;
                EXPECT_EQ(Show(plan.fills[i].rect),
                          Show(Oriented(c.edges[i][0], c.edges[i][1], 2, 8)))
                    << "fill " << i;
            }
        }
    }
}

TEST_F(MeterModel, PaintFillsIsDefinedForExtremeRectangles) {
    settings.horizontal = true;
    meterValue = 180;
    const RECTL huge{INT32_MIN, 0, INT32_MAX, 10};
    const PaintPlan plan = MeterPaintFills(huge, huge);
    ASSERT_EQ(plan.count, 2);
    EXPECT_EQ(Show(plan.fills[0].rect), Show(RECTL{INT32_MIN, 0, INT32_MAX, 10}));
    EXPECT_EQ(Show(plan.fills[1].rect), Show(RECTL{INT32_MAX, 0, INT32_MAX, 10}));
}

}  // namespace
