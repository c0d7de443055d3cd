// Which input source the hook counts with, by session and by what the desktop offers.
#include "core/hook_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>  // for free
#include <span>
#include <string>

namespace {

enum Kind { kXInput2, kEvdev, kExtIdle, kKdeIdle, kGnomeIdle, kKinds };

constexpr const char* kNames[kKinds] = {"xinput2", "evdev", "ext", "kde", "gnome"};

// What each fake source does when opened, the order they were tried in, and those closed.
std::array<bool, kKinds> opens;
std::string tried;
std::string closed;

template <int K>
bool Open() {
    tried += tried.empty() ? "" : " ";
    tried += kNames[K];
    return opens[K];
}

template <int K>
void Close() {
    closed += closed.empty() ? "" : " ";
    closed += kNames[K];
}
int PollFd() { return -1; }
bool Read(bool, bool*) { return true; }

template <int K>
constexpr HookSource Fake(const char* notice) {
    return HookSource{kNames[K], Open<K>, Close<K>, PollFd, Read, 0, notice};
}

constexpr HookSource kFakes[kKinds] = {Fake<kXInput2>("x line\n"), Fake<kEvdev>("evdev line\n"),
                                       Fake<kExtIdle>("ext line\n"), Fake<kKdeIdle>("kde line\n"),
                                       Fake<kGnomeIdle>("gnome line\n")};

// The fakes in the order the backends give for each kind of session (backends_test checks the
// real lists).
constexpr const HookSource* kX11Order[] = {&kFakes[kXInput2], &kFakes[kEvdev]};
constexpr const HookSource* kWaylandOrder[] = {
    &kFakes[kEvdev], &kFakes[kExtIdle], &kFakes[kKdeIdle], &kFakes[kGnomeIdle], &kFakes[kXInput2]};

struct Case {
    const char* name;
    bool wayland;
    std::array<bool, kKinds> opens;  // xinput2, evdev, ext, kde, gnome
    const char* tried;
    int chosen;  // a Kind, or -1 for none
    const char* line;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    // X11: the server's raw events, exact and without permission; nothing said.
    {"X11", false, {true, true, true, true, true}, "xinput2", kXInput2, ""},
    {"X11WithoutXInput2ReadsDevices",
     false,
     {false, true, false, false, false},
     "xinput2 evdev",
     kEvdev,
     ""},
    {"X11WithNothing", false, {false, false, false, false, false}, "xinput2 evdev", -1, ""},
    // Wayland: readable devices win whatever the compositor offers.
    {"WaylandWithReadableDevices",
     true,
     {true, true, true, true, true},
     "evdev",
     kEvdev,
     "evdev line\n"},
    {"WaylandExtIdleCompositor",
     true,
     {true, false, true, true, false},
     "evdev ext",
     kExtIdle,
     "ext line\n"},
    {"WaylandKdeIdleOnly",
     true,
     {true, false, false, true, false},
     "evdev ext kde",
     kKdeIdle,
     "kde line\n"},
    {"WaylandGnome",
     true,
     {true, false, false, false, true},
     "evdev ext kde gnome",
     kGnomeIdle,
     "gnome line\n"},
    {"WaylandWithOnlyXwayland",
     true,
     {true, false, false, false, false},
     "evdev ext kde gnome xinput2",
     kXInput2,
     "x line\n"},
    {"WaylandWithNothing",
     true,
     {false, false, false, false, false},
     "evdev ext kde gnome xinput2",
     -1,
     kNoSourceNotice},
};

class HookOrder : public testing::TestWithParam<Case> {
protected:
    // Runs an OpenBestHookSource or a ProbeBestHookSource on the case's sources; what it wrote
    // there.
    std::string Run(decltype(&OpenBestHookSource) choose, const HookSource** chosen) {
        const Case& c = GetParam();
        opens = c.opens;
        tried.clear();
        closed.clear();
        char* text = nullptr;
        size_t size = 0;
        FILE* notices = open_memstream(&text, &size);
        EXPECT_NE(notices, nullptr);
        if (notices == nullptr) return {};
        const std::span<const HookSource* const> order =
            c.wayland ? std::span<const HookSource* const>(kWaylandOrder) : kX11Order;
        *chosen = choose(order, c.wayland ? notices : nullptr);
        std::fclose(notices);
        const std::string written(text, size);
        std::free(text);
        return written;
    }
};

TEST_P(HookOrder, OpensTheBestSourceAndSaysWhichOnWayland) {
    const Case& c = GetParam();
    const HookSource* chosen = nullptr;
    const std::string written = Run(OpenBestHookSource, &chosen);

    EXPECT_EQ(tried, c.tried);
    EXPECT_EQ(chosen, c.chosen < 0 ? nullptr : &kFakes[c.chosen]);
    EXPECT_EQ(written, c.line);
    EXPECT_EQ(closed, "");
}

// A copy whose hook another holds says the same line and keeps nothing open.
TEST_P(HookOrder, ProbeSaysTheSameAndClosesWhatItOpened) {
    const Case& c = GetParam();
    const HookSource* chosen = nullptr;
    const std::string written = Run(ProbeBestHookSource, &chosen);

    EXPECT_EQ(tried, c.tried);
    EXPECT_EQ(chosen, c.chosen < 0 ? nullptr : &kFakes[c.chosen]);
    EXPECT_EQ(written, c.line);
    EXPECT_EQ(closed, c.chosen < 0 ? "" : kNames[c.chosen]);
}

INSTANTIATE_TEST_SUITE_P(Sessions, HookOrder, testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
