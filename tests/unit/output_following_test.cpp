// Tests of what a shown layer surface does after a dispatch about the outputs:
// made again elsewhere when its output goes or closes it, waiting when the
// output that closed it is the only one, until an output comes or goes.
#include "wayland/output_following.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace {

// Output names as the registry hands them out; the outputs are at generation 5.
constexpr uint32_t kLeft = 31;
constexpr uint32_t kRight = 32;
constexpr uint32_t kGeneration = 5;

constexpr Stranding kNone{};
constexpr Stranding kStrandedNow{true, kLeft, kGeneration};
constexpr Stranding kStrandedBefore{true, kLeft, kGeneration - 1};

struct FollowingCase {
    const char* name;
    SurfaceOnOutputs surface;
    OutputsNow outputs;
    OutputStep expected;
};

void PrintTo(const FollowingCase& c, std::ostream* os) { *os << c.name; }

class OutputFollowingTest : public ::testing::TestWithParam<FollowingCase> {};

TEST_P(OutputFollowingTest, TakesTheStepsInOrder) {
    const FollowingCase& c = GetParam();
    const OutputStep got = OutputFollowingStep(c.surface, c.outputs);
    EXPECT_EQ(got.hide, c.expected.hide);
    EXPECT_EQ(got.moveOff, c.expected.moveOff);
    EXPECT_EQ(got.stranding.stranded, c.expected.stranding.stranded);
    EXPECT_EQ(got.stranding.on, c.expected.stranding.on);
    EXPECT_EQ(got.stranding.at, c.expected.stranding.at);
    EXPECT_EQ(got.show, c.expected.show);
}

// Each case: the surface {made, closed, output, stranding}, the outputs
// {current, generation, another}, and the step {hide, moveOff, stranding, show}.
INSTANTIATE_TEST_SUITE_P(
    Steps, OutputFollowingTest,
    ::testing::Values(
        FollowingCase{"StaysOnTheCurrentOutput",
                      {true, false, kLeft, kNone},
                      {kLeft, kGeneration, true},
                      {false, 0, kNone, false}},
        FollowingCase{"ClosedMovesToAnotherOutput",
                      {true, true, kLeft, kNone},
                      {kLeft, kGeneration, true},
                      {true, kLeft, kNone, true}},
        FollowingCase{"ClosedOnTheOnlyOutputWaits",
                      {true, true, kLeft, kNone},
                      {kLeft, kGeneration, false},
                      {true, 0, kStrandedNow, false}},
        // Its output went in the same dispatch: the current one is another already.
        FollowingCase{"ClosedOffTheCurrentOutputComesBackThere",
                      {true, true, kLeft, kNone},
                      {kRight, kGeneration, false},
                      {true, 0, kNone, true}},
        FollowingCase{"OutputWentAway",
                      {true, false, kLeft, kNone},
                      {kRight, kGeneration, false},
                      {true, 0, kNone, true}},
        // Shown before its output was described.
        FollowingCase{"NotMadeYet",
                      {false, false, 0, kNone},
                      {kLeft, kGeneration, false},
                      {false, 0, kNone, true}},
        FollowingCase{"StrandedWhileNoOutputCameOrWent",
                      {false, false, 0, kStrandedNow},
                      {kLeft, kGeneration, false},
                      {false, 0, kStrandedNow, false}},
        FollowingCase{"StrandedLeavesTheOutputThatClosedIt",
                      {false, false, 0, kStrandedBefore},
                      {kLeft, kGeneration, true},
                      {false, kLeft, kNone, true}},
        FollowingCase{"StrandedTakesTheNewCurrentOutput",
                      {false, false, 0, kStrandedBefore},
                      {kRight, kGeneration, false},
                      {false, 0, kNone, true}},
        // The others went: the output that closed it is the last choice, and the only one.
        FollowingCase{"StrandedTriesTheSameOutputAgain",
                      {false, false, 0, kStrandedBefore},
                      {kLeft, kGeneration, false},
                      {false, 0, kNone, true}}),
    [](const ::testing::TestParamInfo<FollowingCase>& param) { return param.param.name; });

}  // namespace
