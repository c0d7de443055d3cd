// Starting the platform's demo program and reading what it prints and paints.
#include "platform_demo.h"

#include <cstdio>
#include <thread>

#include "x_display.h"

using Clock = std::chrono::steady_clock;

// Pixels are read again at this interval until they show what is awaited.
constexpr Millis kPixelPollInterval{10};

// GoogleTest finds this overload by argument type and uses it when a comparison fails. std::hex
// stays set on a stream, so std::dec at the end keeps later numbers in the report decimal.
void PrintTo(const HookMessage& message, std::ostream* out) {
    *out << std::hex << "{msg 0x" << message.msg << ", mp1 0x" << message.mp1 << "}" << std::dec;
}

bool PmDemoTest::StartDemo(std::vector<std::string> arguments, std::string_view className) {
    SpawnOptions options;
    // The program's path comes first as argv[0], and the caller's arguments follow it.
    options.argv = {PM_DEMO_PATH};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    demo = Spawn(options);
    if (demo == nullptr) {
        ADD_FAILURE() << "cannot start " << PM_DEMO_PATH;
        return false;
    }
    // Waiting for the line before looking for the window lets a demo that ended early be reported
    // with how it ended and what it printed.
    if (!WaitForLine(demo, Stream::kOut, "ready", kDemoTimeout)) {
        ADD_FAILURE() << "the demo did not get ready; it "
                      << DescribeEnd(WaitChild(demo, Millis(0))) << ", output:\n"
                      << LinesSoFar(*demo, Stream::kOut) << LinesSoFar(*demo, Stream::kErr);
        return false;
    }
    demoWindow = WaitForMappedWindow(&display, className, className, kDemoTimeout);
    if (demoWindow == 0) {
        ADD_FAILURE() << "the demo's window did not show";
        return false;
    }
    return true;
}

bool PmDemoTest::NextLine(std::string_view prefix, std::string* line, Millis timeout) {
    // One deadline covers all the lines read, so skipped lines use up the same time: with 10 s
    // allowed, a skipped line after 4 s leaves 6 s. The remainder is rounded up, so 0.4 ms counts
    // as 1 ms, and never goes below 0.
    const Clock::time_point deadline = Clock::now() + timeout;
    while (ReadLine(demo, Stream::kOut, line,
                    std::max(std::chrono::ceil<Millis>(deadline - Clock::now()), Millis(0)))) {
        if (line->starts_with(prefix)) return true;
    }
    ADD_FAILURE() << "no line starting with \"" << prefix << "\"; the demo printed:\n"
                  << LinesSoFar(*demo, Stream::kOut);
    return false;
}

bool PmDemoTest::EarlierLine(std::string_view prefix, std::string* line) {
    // Searches from the oldest line held and waits for no new output, so a line that has not been
    // read yet is a failure here.
    for (const std::string& earlier : demo->out.lines) {
        if (earlier.starts_with(prefix)) {
            *line = earlier;
            return true;
        }
    }
    ADD_FAILURE() << "no line starting with \"" << prefix << "\"; the demo printed:\n"
                  << LinesSoFar(*demo, Stream::kOut);
    return false;
}

bool PmDemoTest::NextChar(CharMessage* message) {
    std::string line;
    if (!NextLine("WM_CHAR ", &line)) return false;
    // sscanf stops at the first mismatch and leaves the remaining fields as they were, so anything
    // but 5 means that message is only partly filled. The format must follow the demo's line
    // exactly.
    const int fields = std::sscanf(
        line.c_str(), "WM_CHAR flags=0x%x repeat=%u scan=%u char=0x%x vk=0x%x", &message->flags,
        &message->repeat, &message->scan, &message->character, &message->virtualKey);
    EXPECT_EQ(fields, 5) << line;
    return fields == 5;
}

bool PmDemoTest::NextHook(HookMessage* message) {
    std::string line;
    if (!NextLine("hook msg=", &line)) return false;
    // %lx matches the unsigned long members; changing their type means changing the format too.
    const int fields =
        std::sscanf(line.c_str(), "hook msg=0x%lx mp1=0x%lx", &message->msg, &message->mp1);
    EXPECT_EQ(fields, 2) << line;
    return fields == 2;
}

bool PmDemoTest::WaitForPixels(const std::function<bool(const Image&)>& done, Image* image) {
    WindowPlace place;
    // Asked once, before the loop: a window resized during the wait is still read at its old size.
    if (!QueryWindowPlace(&display, demoWindow, &place)) return false;
    const Clock::time_point deadline = Clock::now() + kDemoTimeout;
    while (GrabImage(&display, demoWindow, 0, 0, place.width, place.height, image)) {
        if (done(*image)) return true;
        // Tested only after the image was judged, so at least one image gets its chance and one
        // that arrives late can still pass.
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPixelPollInterval);
    }
    return false;
}

void PmDemoWmTest::SetUp() {
    // The base fixture goes first, since the window manager needs the server. If the ASSERT fails
    // in SetUp, GoogleTest skips the test's body.
    PmDemoTest::SetUp();
    if (GetParam()) {
        ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
    }
}

// Becomes part of the test's name, so each value needs its own text, made of letters, digits and
// underscores only.
std::string WindowManagerName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "UnderOpenbox" : "NoWindowManager";
}
