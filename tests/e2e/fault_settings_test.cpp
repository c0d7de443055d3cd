// Extreme settings the command line accepts: periods of 0 and of -1 seconds, steps of minus a
// million and of the whole scale, the largest scale, windows of 1 and of 100000 pixels, places
// far off the screen. The program runs, paints nothing outside its window, sleeps while idle
// between its timer's ticks, and ends normally on q.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>  // for std::this_thread::sleep_for
#include <vector>

#include "fault_support.h"
#include "xtest_input.h"

using Clock = std::chrono::steady_clock;

// Looks at the idle program's state, over long enough to see a timer of one second fire twice.
constexpr int kIdleLooks = 20;
constexpr Millis kIdleLookInterval{100};
constexpr Millis kPollInterval{50};
// Nearly all of the screen: all but the window's border where it crosses the screen.
constexpr double kCoveredShare = 0.99;

// What the bar must come to in a phase of a test.
enum class Goal {
    kFull,             // a clean red bar across the whole client
    kEmpty,            // no bar
    kBusyPeriodEnded,  // (where the client cannot be seen) a period took the typed input
    kInputCounted,     // the hook counted typed input, which no period has taken yet
};

struct Phase {
    bool typing;
    Goal goal;
};

struct Extreme {
    const char* name;
    std::vector<std::string> arguments;
    bool horizontal;
    std::vector<Phase> phases;
    bool periodEnds;  // false: no period ends while the test runs, so the bar never moves
};

static void PrintTo(const Extreme& extreme, std::ostream* out) { *out << extreme.name; }

static bool IsMeterColour(uint32_t rgb) {
    return rgb == kRgbBlack || rgb == kRgbWhite || rgb == kRgbGreen || rgb == kRgbYellow ||
           rgb == kRgbRed;
}

class ExtremeSettingsTest : public FaultTest, public ::testing::WithParamInterface<Extreme> {
protected:
    Image baseline;  // the screen before busybar started

    bool Reach(const BusybarSession& session, const Phase& phase) {
        const bool horizontal = GetParam().horizontal;
        BarReading bar;
        switch (phase.goal) {
            case Goal::kFull: {
                Image client;
                auto full = [&](const Image& image) {
                    bar = ReadBar(image, horizontal);
                    return bar.clean && bar.colour == kRgbRed &&
                           bar.length == (horizontal ? image.width : image.height);
                };
                std::function<void()> type;
                if (phase.typing) type = [this] { TypeSome(); };
                return WaitForClient(session, full, &client, kBarTimeout, type);
            }
            case Goal::kEmpty:
                return WaitForBar(
                    session, horizontal, phase.typing,
                    [](const BarReading& b) { return b.clean && b.length == 0; }, &bar);
            case Goal::kBusyPeriodEnded:
                return WaitForBusyPeriodEnd();
            case Goal::kInputCounted:
                TypeSome();
                return WaitForSteadyCount(1) != 0;
        }
        return false;
    }

    // Every pixel outside the window's outer rectangle is as it was before busybar started, and
    // every pixel inside is the border's or one of the meter's colours.
    void ExpectPaintedOnlyInside(const BusybarSession& session) {
        WindowPlace place;
        ASSERT_TRUE(QueryWindowPlace(&display, session.window, &place));
        Image screen;
        ASSERT_TRUE(GrabScreen(&display, &screen));
        ASSERT_EQ(screen.width, baseline.width);
        ASSERT_EQ(screen.height, baseline.height);
        long changedOutside = 0;
        long strangeInside = 0;
        for (int y = 0; y < screen.height; ++y) {
            for (int x = 0; x < screen.width; ++x) {
                const bool inside = x >= place.OuterX() &&
                                    x < place.OuterX() + place.OuterWidth() &&
                                    y >= place.OuterY() && y < place.OuterY() + place.OuterHeight();
                const uint32_t pixel = PixelAt(screen, x, y);
                if (!inside && pixel != PixelAt(baseline, x, y)) ++changedOutside;
                if (inside && !IsMeterColour(pixel)) ++strangeInside;
            }
        }
        EXPECT_EQ(changedOutside, 0)
            << "pixels outside the window at " << place.OuterX() << "," << place.OuterY() << " "
            << place.OuterWidth() << "x" << place.OuterHeight() << " changed";
        EXPECT_EQ(strangeInside, 0) << "pixels inside the window in no colour of the meter";
    }
};

TEST_P(ExtremeSettingsTest, RunsInsideItsWindowIdlesAndEndsOnQ) {
    const Extreme& extreme = GetParam();
    ASSERT_TRUE(GrabScreen(&display, &baseline));
    BusybarSession session;
    ASSERT_TRUE(StartBusybar(&session, extreme.arguments));
    ASSERT_TRUE(WaitForHookFlag(true));

    for (size_t i = 0; i < extreme.phases.size(); ++i) {
        EXPECT_TRUE(Reach(session, extreme.phases[i])) << "phase " << i;
        ExpectPaintedOnlyInside(session);
    }

    // Idle: no input for a while; only the timer may wake the program. A loop blocked in poll
    // is found asleep at nearly every look, a loop that spins at none.
    int asleep = 0;
    for (int look = 0; look < kIdleLooks; ++look) {
        const ChildEnd end = WaitChild(session.process, kIdleLookInterval);
        ASSERT_EQ(end.kind, ChildEnd::kRunning) << "busybar ended while idle: " << DescribeEnd(end);
        if (IsAsleep(session.process->pid)) ++asleep;
    }
    EXPECT_GE(2 * asleep, kIdleLooks)
        << "busybar was asleep at " << asleep << " of " << kIdleLooks << " looks while idle";
    ExpectPaintedOnlyInside(session);
    if (!extreme.periodEnds) {
        Image client;
        ASSERT_TRUE(GrabClient(session, &client));
        EXPECT_EQ(ReadBar(client, GetParam().horizontal).length, 0) << "a period ended";
    }

    ASSERT_TRUE(FocusWindow(&display, session.window));
    ASSERT_TRUE(TapKeyNamed(&display, "q"));
    const ChildEnd end = WaitForEnd(&session);
    EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
    EXPECT_EQ(end.code, kBusybarExitStatus) << DescribeEnd(end);
}

// The quick scale with other periods and steps: maximum 9, red from 6.
static std::vector<std::string> Quick(std::vector<std::string> more) {
    std::vector<std::string> arguments = {"-m", "9", "-n", "3", "-w", "6", "-u", "9", "-d", "9"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

static const std::vector<Phase> kRiseThenFall = {{true, Goal::kFull}, {false, Goal::kEmpty}};
static const std::vector<Phase> kBusyPeriod = {{true, Goal::kBusyPeriodEnded}};

INSTANTIATE_TEST_SUITE_P(
    Fault, ExtremeSettingsTest,
    ::testing::Values(
        // The platform's shortest timer period applies: a bounded rate, not a spin.
        Extreme{"PeriodOfZero", Quick({"-c", "0"}), false, kRiseThenFall, true},
        // About 50 days: no period ends while the test runs.
        Extreme{
            "PeriodOfMinusOne", Quick({"-c", "-1"}), false, {{true, Goal::kInputCounted}}, false},
        // Every step goes the other way: rest fills the bar, typing empties it.
        Extreme{"StepsOfMinusAMillion",
                {"-c", "1", "-u", "-1000000", "-d", "-1000000"},
                false,
                {{false, Goal::kFull}, {true, Goal::kEmpty}},
                true},
        Extreme{"StepsOfTheWholeScale",
                {"-c", "1", "-u", "180", "-d", "180"},
                false,
                kRiseThenFall,
                true},
        Extreme{"LargestScale",
                {"-c", "1", "-m", "2147483647", "-n", "1", "-w", "2", "-u", "2147483647", "-d",
                 "2147483647"},
                false,
                kRiseThenFall,
                true},
        Extreme{"LargestScaleHorizontal",
                {"-h", "-c", "1", "-m", "2147483647", "-n", "1", "-w", "2", "-u", "2147483647",
                 "-d", "2147483647", "234x10-0+0"},
                true,
                kRiseThenFall,
                true},
        Extreme{"WindowOfOnePixel", Quick({"-c", "1", "1x1"}), false, kBusyPeriod, true},
        Extreme{"WindowOf100000Pixels", Quick({"-c", "1", "100000x100000"}), false, kBusyPeriod,
                true},
        Extreme{"PartlyOffTheScreen", Quick({"-c", "1", "100x234+1000+700"}), false, kBusyPeriod,
                true},
        Extreme{"FarOffTheScreen", Quick({"-c", "1", "10x234+5000+5000"}), false, kBusyPeriod,
                true},
        Extreme{"OffsetsAtTheEndsOfTheRange", Quick({"-c", "1", "10x234--2147483648--2147483648"}),
                false, kBusyPeriod, true}),
    [](const ::testing::TestParamInfo<Extreme>& param) { return param.param.name; });

// A window of 100000 by 100000 pixels in the bottom right corner reaches from the screen's
// right and bottom edges far beyond its left and top ones: the screen shows the part of it that
// lies there, which at the top of the scale is all bar.
TEST_F(FaultTest, HugeWindowShowsItsPartOnTheScreen) {
    BusybarSession session;
    ASSERT_TRUE(StartBusybar(&session, Quick({"-c", "1", "100000x100000"})));
    ASSERT_TRUE(WaitForHookFlag(true));
    WindowPlace place;
    ASSERT_TRUE(QueryWindowPlace(&display, session.window, &place));
    // X cannot hold the whole window: it keeps the part that covers the screen.
    ASSERT_LE(place.OuterX(), 0);
    ASSERT_GE(place.OuterX() + place.OuterWidth(), display.width);
    ASSERT_LE(place.OuterY(), 0);
    ASSERT_EQ(place.OuterY() + place.OuterHeight(), display.height);
    const long screenPixels = long{display.width} * display.height;
    const Clock::time_point deadline = Clock::now() + kBarTimeout;
    long red = 0;
    do {
        // Typing all along, so that every period is busy and the bar stays at the top.
        TypeSome();
        Image screen;
        ASSERT_TRUE(GrabScreen(&display, &screen));
        red = CountPixels(screen, 0, 0, screen.width, screen.height, kRgbRed);
        if (static_cast<double>(red) >= kCoveredShare * static_cast<double>(screenPixels)) break;
        std::this_thread::sleep_for(kPollInterval);
    } while (Clock::now() < deadline);
    EXPECT_GE(static_cast<double>(red), kCoveredShare * static_cast<double>(screenPixels))
        << red << " of " << screenPixels << " pixels show the full bar";
}
