// busybar's placement on a real screen: the diagnostic lines for the defaults and for
// geometries in both offset styles, and the window read back where those lines say, with y
// counted from the bottom of the screen.
#include <gtest/gtest.h>

#include <algorithm>  // for std::find
#include <string>
#include <vector>

#include "busybar_session.h"
#include "screen_image.h"
#include "x_display.h"

// Runs busybar once for each table row, on a screen of the row's size, and checks its answer
// twice: as text on stderr and as geometry read from X. The row travels as the test parameter: the
// fixture's constructor takes the screen size from it before the display is started, and the test
// body takes the arguments and expected results. StartBusybar returns only after both placement
// lines have arrived and a window is viewable, so the checks after it can read the collected lines
// and query the window straight away.
struct PlacementCase {
    const char* name;
    int screenWidth, screenHeight;
    std::vector<std::string> arguments;
    // Rows with offsets in the geometry expect one line here; a bare size such as 100x50, or no
    // geometry, expects none.
    std::vector<std::string> gotLines;  // what the command line reports before the placement
    // The y in this line counts up from the bottom of the screen to the window's bottom edge, with
    // or without -x. It ties to the field below by top = screenHeight - y - height: for y 20 and
    // height 50 on 768 rows, top is 698.
    std::string placeLine;
    // Counted from the top of the screen as X does, so top differs from the y in placeLine. Both
    // are written out in the table rather than computed, so an error in the conversion can't hide
    // in the test.
    int left, top;  // where X shows the window's outer top-left corner
    int width, height;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages;
// without it the struct would be shown as raw bytes.
static void PrintTo(const PlacementCase& placement, std::ostream* out) { *out << placement.name; }

class PlacementTest : public BusybarTest, public ::testing::WithParamInterface<PlacementCase> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam works here. The
    // size has to be set by now because SetUp, which brings up the display, runs right after the
    // constructor.
    PlacementTest() {
        screenWidth = GetParam().screenWidth;
        screenHeight = GetParam().screenHeight;
    }
};

TEST_P(PlacementTest, LinesSayWhereTheWindowIsAndItIsThere) {
    const PlacementCase& c = GetParam();
    BusybarSession bar;
    // An assertion, since all that follows uses bar.process and bar.window, which are filled in
    // only on success.
    ASSERT_TRUE(StartBusybar(&bar, c.arguments));
    EXPECT_EQ(bar.sizeLine, SizeLine(c.screenWidth, c.screenHeight));
    EXPECT_EQ(bar.placeLine, c.placeLine);
    // Everything before the size line came from reading the command line.
    const std::vector<std::string>& lines = bar.process->err.lines;
    // The search is for the exact text of the size line, which StartBusybar has already seen on
    // stderr, so the range ends just before it. If it were absent, the range would take in all the
    // lines.
    std::vector<std::string> before(lines.begin(),
                                    std::find(lines.begin(), lines.end(), bar.sizeLine));
    // Whole vectors are compared, so an unexpected extra line or a changed order fails too, and an
    // empty gotLines demands that nothing came before the size line.
    EXPECT_EQ(before, c.gotLines);

    WindowPlace place;
    ASSERT_TRUE(QueryWindowPlace(&display, bar.window, &place));
    // These four are expectations, not assertions, so that one run of a misplaced window reports
    // its position and size together.
    EXPECT_EQ(place.OuterX(), c.left);
    EXPECT_EQ(place.OuterY(), c.top);
    EXPECT_EQ(place.OuterWidth(), c.width);
    EXPECT_EQ(place.OuterHeight(), c.height);

    // The frame erases the client once it is shown, and says so.
    EXPECT_TRUE(WaitForLine(bar.process, Stream::kErr, "Asked for background to be erased",
                            kBusybarTimeout))
        << LinesSoFar(*bar.process, Stream::kErr);
}

// By default a plus y offset counts from the bottom and a minus one from the top; -x swaps the
// two, wherever it stands among the arguments. So 100x50-10-20 on 1024x768 gives x = 1024 - 10 -
// 100 = 914 and a reported y of 768 - 20 - 50 = 698, but 20 with -x. The sign counts even at zero:
// -0 puts x at 924, the right edge, not at 0. In the row that hangs over the bottom, y is 768 -
// 740 - 50 = -22. A new row needs a unique name, as it becomes part of the test's name.
INSTANTIATE_TEST_SUITE_P(
    Busybar, PlacementTest,
    ::testing::Values(PlacementCase{"Defaults",
                                    1024,
                                    768,
                                    {},
                                    {},
                                    "Window to be created at: 1014, 0, of size 10 x 234",
                                    1014,
                                    534,
                                    10,
                                    234},
                      PlacementCase{"DefaultsXStyle",
                                    1024,
                                    768,
                                    {"-x"},
                                    {},
                                    "Window to be created at: 1014, 534, of size 10 x 234",
                                    1014,
                                    0,
                                    10,
                                    234},
                      PlacementCase{"PlusOffsets",
                                    1024,
                                    768,
                                    {"100x50+10+20"},
                                    {"Got: width = 100, height = 50, xoffset = +10, yoffset = +20"},
                                    "Window to be created at: 10, 20, of size 100 x 50",
                                    10,
                                    698,
                                    100,
                                    50},
                      PlacementCase{"PlusOffsetsXStyle",
                                    1024,
                                    768,
                                    {"-x", "100x50+10+20"},
                                    {"Got: width = 100, height = 50, xoffset = +10, yoffset = +20"},
                                    "Window to be created at: 10, 698, of size 100 x 50",
                                    10,
                                    20,
                                    100,
                                    50},
                      PlacementCase{"MinusOffsets",
                                    1024,
                                    768,
                                    {"100x50-10-20"},
                                    {"Got: width = 100, height = 50, xoffset = -10, yoffset = -20"},
                                    "Window to be created at: 914, 698, of size 100 x 50",
                                    914,
                                    20,
                                    100,
                                    50},
                      PlacementCase{"MinusOffsetsXStyle",
                                    1024,
                                    768,
                                    {"100x50-10-20", "-x"},
                                    {"Got: width = 100, height = 50, xoffset = -10, yoffset = -20"},
                                    "Window to be created at: 914, 20, of size 100 x 50",
                                    914,
                                    698,
                                    100,
                                    50},
                      PlacementCase{"SizeOnlyKeepsTheCorner",
                                    1024,
                                    768,
                                    {"100x50"},
                                    {},
                                    "Window to be created at: 924, 0, of size 100 x 50",
                                    924,
                                    718,
                                    100,
                                    50},
                      PlacementCase{"MinusZero",
                                    1024,
                                    768,
                                    {"100x50-0+0"},
                                    {"Got: width = 100, height = 50, xoffset = -0, yoffset = +0"},
                                    "Window to be created at: 924, 0, of size 100 x 50",
                                    924,
                                    718,
                                    100,
                                    50},
                      // A later geometry replaces an earlier one; only the first was six fields.
                      PlacementCase{"LaterSizeKeepsEarlierOffsets",
                                    1024,
                                    768,
                                    {"100x50-5-5", "200x300"},
                                    {"Got: width = 100, height = 50, xoffset = -5, yoffset = -5"},
                                    "Window to be created at: 819, 463, of size 200 x 300",
                                    819,
                                    5,
                                    200,
                                    300},
                      // Nothing is clipped: the window hangs over the right and bottom edges.
                      PlacementCase{
                          "PartlyOffTheScreen",
                          1024,
                          768,
                          {"100x50+1000-740"},
                          {"Got: width = 100, height = 50, xoffset = +1000, yoffset = -740"},
                          "Window to be created at: 1000, -22, of size 100 x 50",
                          1000,
                          740,
                          100,
                          50},
                      PlacementCase{"DefaultsOnAnotherScreen",
                                    800,
                                    600,
                                    {},
                                    {},
                                    "Window to be created at: 790, 0, of size 10 x 234",
                                    790,
                                    366,
                                    10,
                                    234},
                      PlacementCase{"MinusOffsetsXStyleOnAnotherScreen",
                                    800,
                                    600,
                                    {"-x", "100x50-10-20"},
                                    {"Got: width = 100, height = 50, xoffset = -10, yoffset = -20"},
                                    "Window to be created at: 690, 20, of size 100 x 50",
                                    690,
                                    530,
                                    100,
                                    50}),
    [](const ::testing::TestParamInfo<PlacementCase>& param) { return param.param.name; });
