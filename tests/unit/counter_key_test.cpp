// Names of the shared counter's objects: one set per user and X display, and
// nothing from outside can steer them out of their directory.
#include <gtest/gtest.h>

#include <string>

#include "segment_name.h"

namespace {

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
    {"[::1]:0", "___1_-0"},
    {"tcp/host:2", "tcp_host-2"},
    {nullptr, "nodisplay"},
    {"", "nodisplay"},
    // Not a display name: kept, but only with safe characters.
    {"../../etc/passwd", ".._.._etc_passwd-raw"},
    {":0/../x", "_0_.._x-raw"},
    {":0.x", "_0.x-raw"},
    {":", "_-raw"},
    {":99999999999", "_99999999999-raw"},
    {"a\nb:0", "a_b-0"},
    {"7", "7-raw"},
    {"host-7", "host-7-raw"},
};

TEST(DisplayKey, KeepsHostAndNumberAndDropsTheScreen) {
    for (const DisplayCase& c : kDisplays) {
        EXPECT_EQ(DisplayKey(c.display), c.key) << (c.display ? c.display : "(unset)");
    }
}

TEST(DisplayKey, CutsLongNamesButKeepsTheNumber) {
    std::string longHost(500, 'h');
    std::string key = DisplayKey((longHost + ":7").c_str());
    EXPECT_EQ(key.size(), kMaxDisplayKey);
    EXPECT_EQ(key.substr(key.size() - 2), "-7");
    EXPECT_EQ(DisplayKey(std::string(500, '/').c_str()),
              std::string(kMaxDisplayKey - 4, '_') + "-raw");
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
