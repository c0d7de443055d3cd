// Tests of the part of a monitor left to windows once panels have reserved their room.
#include "x11/work_area.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Two uneven monitors side by side with a dead area below the smaller one, on a 3840x1440 root.
constexpr RootBox kLarge{0, 0, 2560, 1440};
constexpr RootBox kSmall{2560, 0, 1280, 1024};
constexpr int32_t kRootWidth = 3840;
constexpr int32_t kRootHeight = 1440;

struct AreaCase {
    const char* name;
    RootBox monitor;
    std::vector<Strut> struts;
    bool hasWorkArea;
    RootBox workArea;
    RootBox expected;
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

// A case's description as a test name: "two bottom panels, in either order" is
// TwoBottomPanelsInEitherOrder.
std::string CamelCase(const char* text) {
    std::string name;
    bool wordStart = true;
    for (const char* c = text; *c != '\0'; ++c) {
        const unsigned char letter = static_cast<unsigned char>(*c);
        if (!std::isalnum(letter)) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(letter)) : *c;
        wordStart = false;
    }
    return name;
}

class WorkAreaTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(WorkAreaTest, LeavesWhatThePanelsDoNotReserve) {
    const AreaCase& c = GetParam();
    const RootBox got = WorkArea(c.monitor, kRootWidth, kRootHeight, c.struts,
                                 c.hasWorkArea ? &c.workArea : nullptr);
    EXPECT_EQ(got.x, c.expected.x);
    EXPECT_EQ(got.y, c.expected.y);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
}

INSTANTIATE_TEST_SUITE_P(
    Panels, WorkAreaTest,
    ::testing::Values(
        AreaCase{"nothing reserved", kLarge, {}, false, {}, kLarge},
        AreaCase{"bottom panel on the large monitor",
                 kLarge,
                 {Strut{.bottom = 30, .bottomStartX = 0, .bottomEndX = 2559}},
                 false,
                 {},
                 {0, 0, 2560, 1410}},
        // The small monitor ends 416 rows above the root's bottom: its panel's strut is
        // counted from the root's bottom edge and leaves the large monitor alone.
        AreaCase{"bottom panel on the small monitor, seen from the large one",
                 kLarge,
                 {Strut{.bottom = 416 + 30, .bottomStartX = 2560, .bottomEndX = 3839}},
                 false,
                 {},
                 kLarge},
        AreaCase{"bottom panel on the small monitor",
                 kSmall,
                 {Strut{.bottom = 416 + 30, .bottomStartX = 2560, .bottomEndX = 3839}},
                 false,
                 {},
                 {2560, 0, 1280, 994}},
        // A left panel on the small monitor reaches in from the root's left edge across the
        // whole large monitor: its inner edge is not inside the large one.
        AreaCase{"left panel on the small monitor, seen from the large one",
                 kLarge,
                 {Strut{.left = 2560 + 40, .leftStartY = 0, .leftEndY = 1023}},
                 false,
                 {},
                 kLarge},
        AreaCase{"panels on all four sides",
                 kLarge,
                 {Strut{.bottom = 30, .bottomStartX = 0, .bottomEndX = 2559},
                  Strut{.left = 40, .leftStartY = 0, .leftEndY = 1439},
                  Strut{.top = 20, .topStartX = 0, .topEndX = 2559},
                  Strut{.right = 1280 + 50, .rightStartY = 0, .rightEndY = 1439}},
                 false,
                 {},
                 {40, 20, 2560 - 40 - 50, 1440 - 20 - 30}},
        AreaCase{"the deeper of two bottom panels wins, in either order",
                 kLarge,
                 {Strut{.bottom = 60, .bottomStartX = 0, .bottomEndX = 1000},
                  Strut{.bottom = 30, .bottomStartX = 0, .bottomEndX = 2559}},
                 false,
                 {},
                 {0, 0, 2560, 1380}},
        AreaCase{"a panel covering columns beside the monitor only",
                 kSmall,
                 {Strut{.bottom = 30, .bottomStartX = 0, .bottomEndX = 2559}},
                 false,
                 {},
                 kSmall},
        AreaCase{"struts that would leave nothing leave the whole monitor",
                 kSmall,
                 {Strut{.top = 1000, .topStartX = 2560, .topEndX = 3839},
                  Strut{.bottom = 1440 - 10, .bottomStartX = 2560, .bottomEndX = 3839}},
                 false,
                 {},
                 kSmall},
        // Window managers with their own toolbar publish only the work area.
        AreaCase{
            "work area without struts", kLarge, {}, true, {0, 0, 3840, 1414}, {0, 0, 2560, 1414}},
        AreaCase{"struts take precedence over the work area",
                 kLarge,
                 {Strut{.bottom = 30, .bottomStartX = 0, .bottomEndX = 2559}},
                 true,
                 {0, 0, 3840, 1000},
                 {0, 0, 2560, 1410}},
        AreaCase{"a work area beside the monitor leaves the monitor",
                 kSmall,
                 {},
                 true,
                 {0, 0, 2560, 1440},
                 kSmall},
        AreaCase{"monitor at negative coordinates",
                 {-1280, -200, 1280, 1024},
                 {},
                 true,
                 {-1280, 0, 5120, 1440},
                 {-1280, 0, 1280, 824}}),
    [](const ::testing::TestParamInfo<AreaCase>& test) { return CamelCase(test.param.name); });

}  // namespace
