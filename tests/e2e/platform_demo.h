// What the platform's end-to-end tests share: starting the demo program written
// against the platform calls, reading the messages it prints, and waiting for
// what it paints to show.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "child_process.h"
#include "screen_image.h"
#include "xvfb_fixture.h"

constexpr Millis kDemoTimeout{10'000};

// The demo's WM_CHAR line, taken apart.
struct CharMessage {
    unsigned flags = 0;
    unsigned repeat = 0;
    unsigned scan = 0;
    unsigned character = 0;
    unsigned virtualKey = 0;
};

// The demo's hook line: the message number and mp1.
struct HookMessage {
    unsigned long msg = 0;
    unsigned long mp1 = 0;
    bool operator==(const HookMessage&) const = default;
};

void PrintTo(const HookMessage& message, std::ostream* out);

class PmDemoTest : public XvfbTest {
protected:
    Child* demo = nullptr;
    uint32_t demoWindow = 0;

    // Starts pm_demo with these arguments and waits for its "ready" line and for its
    // window (looked up by class) to be viewable. False, with a failure recorded, if not.
    bool StartDemo(std::vector<std::string> arguments, std::string_view className = "pmdemo");

    // The demo's next output line that starts with prefix; lines before it are skipped.
    bool NextLine(std::string_view prefix, std::string* line, Millis timeout = kDemoTimeout);

    // A line already read that starts with prefix (the first such one).
    bool EarlierLine(std::string_view prefix, std::string* line);

    bool NextChar(CharMessage* message);
    bool NextHook(HookMessage* message);

    // Reads the demo's window until `done` holds for its pixels or the time is up; the
    // last image read either way.
    bool WaitForPixels(const std::function<bool(const Image&)>& done, Image* image);
};

// A test that runs once with no window manager and once under openbox.
class PmDemoWmTest : public PmDemoTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override;
};

std::string WindowManagerName(const ::testing::TestParamInfo<bool>& info);

// A table-driven test that runs each case once with no window manager and once
// under openbox; a case has a `name`.
template <typename Case>
class PmDemoWmCaseTest : public PmDemoTest,
                         public ::testing::WithParamInterface<std::tuple<bool, Case>> {
protected:
    const Case& TestCase() const { return std::get<1>(this->GetParam()); }

    void SetUp() override {
        PmDemoTest::SetUp();
        if (std::get<0>(this->GetParam())) {
            ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
        }
    }
};

template <typename Case>
std::string WindowManagerAndCaseName(const ::testing::TestParamInfo<std::tuple<bool, Case>>& info) {
    return std::string(std::get<0>(info.param) ? "UnderOpenbox_" : "NoWindowManager_") +
           std::get<1>(info.param).name;
}
