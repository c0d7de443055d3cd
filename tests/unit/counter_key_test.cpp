// Names of the shared counter's objects: one set per user and session (a
// Wayland session, else an X display), and nothing from outside can steer them
// out of their directory.
#include <gtest/gtest.h>

#include <algorithm>  // for std::all_of
#include <cstddef>    // for std::ptrdiff_t
#include <string>
#include <string_view>

#include "segment_name.h"

namespace {

// Whether `key` is `pattern`, a '*' in it standing for the 16 hexadecimal digits of a digest.
bool Matches(const std::string& key, std::string_view pattern) {
    constexpr size_t kDigits = 16;
    const size_t star = pattern.find('*');
    if (star == std::string_view::npos) return key == pattern;
    if (key.size() != pattern.size() - 1 + kDigits || !key.starts_with(pattern.substr(0, star)) ||
        !key.ends_with(pattern.substr(star + 1))) {
        return false;
    }
    return std::all_of(key.begin() + static_cast<std::ptrdiff_t>(star),
                       key.begin() + static_cast<std::ptrdiff_t>(star + kDigits),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

struct DisplayCase {
    const char* display;  // nullptr: DISPLAY unset
    const char* key;
};

const DisplayCase kDisplays[] = {
    {":0", "0"},
    {":0.0", "0"},
    {":00.1", "0"},
    {"unix:0", "0"},
    {"unix:0.2", "0"},
    {":12", "12"},
    {"localhost:10.0", "localhost-10"},
    {"host.example.org:1", "host.example.org-1"},
    {"10.0.0.7:3.0", "10.0.0.7-3"},
    {"[::1]:0", "___1_~*-0"},
    {"tcp/host:2", "tcp_host~*-2"},
    {nullptr, "nodisplay"},
    {"", "nodisplay"},
    // Not a display name: kept, but only with safe characters, and its digest.
    {"../../etc/passwd", ".._.._etc_passwd~*-raw"},
    {":0/../x", "_0_.._x~*-raw"},
    {":0.x", "_0.x~*-raw"},
    {":", "_~*-raw"},
    {":99999999999", "_99999999999~*-raw"},
    {"a\nb:0", "a_b~*-0"},
    {"7", "7-raw"},
    {"host-7", "host-7-raw"},
};

TEST(DisplaySegmentKey, KeepsHostAndNumberAndDropsTheScreen) {
    for (const DisplayCase& c : kDisplays) {
        EXPECT_TRUE(Matches(DisplaySegmentKey(c.display), c.key))
            << (c.display ? c.display : "(unset)") << " gave " << DisplaySegmentKey(c.display);
    }
}

TEST(DisplaySegmentKey, CutsLongNamesButKeepsTheNumber) {
    std::string longHost(500, 'h');
    std::string key = DisplaySegmentKey((longHost + ":7").c_str());
    EXPECT_EQ(key.size(), kMaxDisplayKey);
    // Patterns appended to, not added to: GCC 14 takes a temporary's sum for an overflow here.
    std::string hosts(kMaxDisplayKey - 19, 'h');
    hosts += "~*-7";
    EXPECT_TRUE(Matches(key, hosts)) << key;
    std::string cut(kMaxDisplayKey - 21, '_');
    cut += "~*-raw";
    EXPECT_TRUE(Matches(DisplaySegmentKey(std::string(500, '/').c_str()), cut));
}

struct SessionCase {
    const char* waylandDisplay;  // nullptr: WAYLAND_DISPLAY unset
    const char* display;         // nullptr: DISPLAY unset
    const char* runtimeDir;      // nullptr: XDG_RUNTIME_DIR unset
    const char* key;
};

const SessionCase kSessions[] = {
    // A Wayland session: its socket's name, whatever DISPLAY says.
    {"wayland-1", nullptr, "/run/user/1000", "wayland-1-wayland"},
    {"wayland-2", nullptr, "/run/user/1000", "wayland-2-wayland"},
    {"wayland-0", ":0", "/run/user/1000", "wayland-0-wayland"},
    {"wayland-0", nullptr, nullptr, "wayland-0-wayland"},
    // Set but empty is no Wayland session.
    {"", ":3", "/run/user/1000", "3"},
    {nullptr, ":3", "/run/user/1000", "3"},
    {"", nullptr, "/run/user/1000", "nodisplay"},
    // A path into the runtime directory is the socket the bare name finds.
    {"/run/user/1000/wayland-1", nullptr, "/run/user/1000", "wayland-1-wayland"},
    {"/run/user/1000/wayland-1", nullptr, "/run/user/1000/", "wayland-1-wayland"},
    // Any other path is kept whole, never as a directory.
    {"/run/user/1000/wayland-1", nullptr, "/run/user/1001", "_run_user_1000_wayland-1~*-wayland"},
    {"/run/user/1000/wayland-1", nullptr, nullptr, "_run_user_1000_wayland-1~*-wayland"},
    {"/run/user/1000/sub/wayland-1", nullptr, "/run/user/1000",
     "_run_user_1000_sub_wayland-1~*-wayland"},
    {"/run/user/1000/", nullptr, "/run/user/1000", "_run_user_1000_~*-wayland"},
    {"../../etc/passwd", nullptr, "/run/user/1000", ".._.._etc_passwd~*-wayland"},
    {"wayland-1\n", nullptr, nullptr, "wayland-1_~*-wayland"},
    // Names that look like displays still take a Wayland key.
    {":0", nullptr, nullptr, "_0~*-wayland"},
    {"0", nullptr, nullptr, "0-wayland"},
    {"nodisplay", nullptr, nullptr, "nodisplay-wayland"},
    {"x-raw", nullptr, nullptr, "x-raw-wayland"},
};

TEST(SessionSegmentKey, TakesTheWaylandSocketElseTheDisplay) {
    for (const SessionCase& c : kSessions) {
        EXPECT_TRUE(Matches(SessionSegmentKey(c.waylandDisplay, c.display, c.runtimeDir), c.key))
            << (c.waylandDisplay ? c.waylandDisplay : "(unset)") << " "
            << (c.display ? c.display : "(unset)") << " "
            << (c.runtimeDir ? c.runtimeDir : "(unset)");
    }
}

// The end of a long path tells one socket from another, so that end is kept.
TEST(WaylandSegmentKey, CutsLongNamesAtTheirStart) {
    const std::string dir = "/home/user/" + std::string(200, 'd');
    const std::string first = WaylandSegmentKey((dir + "/wayland-1").c_str(), "/run/user/1000");
    const std::string second = WaylandSegmentKey((dir + "/wayland-2").c_str(), "/run/user/1000");
    std::string kept(kMaxDisplayKey - 35, 'd');  // appended to, as above
    kept += "_wayland-1~*-wayland";
    EXPECT_TRUE(Matches(first, kept)) << first;
    EXPECT_NE(first, second);
}

// No value of DISPLAY, however odd, gives the key of a Wayland session: a
// display's key ends in a digit, in "nodisplay" or in "-raw".
TEST(WaylandSegmentKey, NeverMeetsADisplayKey) {
    const char* const names[] = {"wayland-0", ":0",        "0",
                                 "host:1",    "nodisplay", "x-raw",
                                 "-wayland",  "a-wayland", "wayland-1-wayland"};
    for (const char* waylandName : names) {
        const std::string waylandKey = WaylandSegmentKey(waylandName, nullptr);
        for (const char* displayName : names) {
            EXPECT_NE(DisplaySegmentKey(displayName), waylandKey)
                << displayName << " " << waylandName;
        }
        EXPECT_NE(DisplaySegmentKey(waylandKey.c_str()), waylandKey) << waylandName;
        for (const DisplayCase& c : kDisplays) EXPECT_NE(c.key, waylandKey) << waylandName;
    }
}

// Two names and whether they name one session.
struct NamePair {
    std::string first;
    std::string second;
    bool oneSession;
};

void PrintTo(const NamePair& pair, std::ostream* out) {
    *out << "\"" << pair.first << "\" and \"" << pair.second << "\"";
}

const std::string kLongTail = "/" + std::string(200, 't') + "/wayland-0";

// Regression: a Wayland socket's key was its last 56 characters with every character outside
// [A-Za-z0-9._-] made '_', so these sessions shared a counter.
TEST(WaylandSegmentKey, IsTheSameOnlyForTheSameSocket) {
    const NamePair pairs[] = {
        {"/tmp/a_b/wayland-0", "/tmp/a/b/wayland-0", false},
        {"/tmp/x" + kLongTail, "/tmp/y" + kLongTail, false},
        {"wayland-1", "wayland-1\n", false},
        {"a_b", "a~b", false},
        {"wayland-1", "/run/user/1000/wayland-1", true},
        {"/tmp/x" + kLongTail, "/tmp/x" + kLongTail, true},
    };
    for (const NamePair& pair : pairs) {
        EXPECT_EQ(WaylandSegmentKey(pair.first.c_str(), "/run/user/1000") ==
                      WaylandSegmentKey(pair.second.c_str(), "/run/user/1000"),
                  pair.oneSession)
            << testing::PrintToString(pair);
    }
}

TEST(DisplaySegmentKey, IsTheSameOnlyForTheSameDisplay) {
    const std::string longHost(500, 'h');
    const NamePair pairs[] = {
        {"a b:0", "a_b:0", false},
        {"[::1]:0", "[__1]:0", false},
        {longHost + "x:7", longHost + "y:7", false},
        {"x" + longHost + ":7", "y" + longHost + ":7", false},
        {"../x", ".._x", false},
        {"host:1", "host:2", false},
        {":0", "unix:0.1", true},
        {"host:01", "host:1.0", true},
    };
    for (const NamePair& pair : pairs) {
        EXPECT_EQ(DisplaySegmentKey(pair.first.c_str()) == DisplaySegmentKey(pair.second.c_str()),
                  pair.oneSession)
            << testing::PrintToString(pair);
    }
}

TEST(SegmentObjectName, PutsTheUserInSharedMemoryNamesOnly) {
    const struct {
        SegmentObject object;
        bool inRuntimeDir;
        const char* name;
    } cases[] = {
        {SegmentObject::counter, true, "busyhook-0"},
        {SegmentObject::setupLock, true, "busyhook.setup-0"},
        {SegmentObject::installerLock, true, "busyhook.installer-0"},
        {SegmentObject::counter, false, "/busyhook-1000-0"},
        {SegmentObject::setupLock, false, "/busyhook.setup-1000-0"},
        {SegmentObject::installerLock, false, "/busyhook.installer-1000-0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SegmentObjectName(c.object, "0", c.inRuntimeDir, 1000), c.name);
    }
}

}  // namespace
