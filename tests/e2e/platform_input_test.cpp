// Keyboard and input hook on a real X server: XTEST keys arriving as WM_CHAR,
// auto-repeat, and the hook seeing keys and buttons typed into another client.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform_demo.h"
#include "pm.h"
#include "x_display.h"
#include "xtest_input.h"

struct KeyCase {
    const char* name;
    const char* key;       // the key pressed and released
    const char* modifier;  // held around it, or nullptr
    unsigned character;    // 0: the key gives none
    unsigned virtualKey;   // 0: none
    unsigned modifierFlag;
};

static void PrintTo(const KeyCase& key, std::ostream* out) { *out << key.name; }

using KeyTest = PmDemoWmCaseTest<KeyCase>;

TEST_P(KeyTest, KeyArrivesAsWmCharPressThenRelease) {
    const KeyCase& key = TestCase();
    ASSERT_TRUE(StartDemo({}));
    ASSERT_TRUE(FocusWindow(&display, demoWindow));
    const uint8_t keycode = KeycodeForName(&display, key.key);
    ASSERT_NE(keycode, 0);
    const uint8_t modifier = key.modifier != nullptr ? KeycodeForName(&display, key.modifier) : 0;
    if (modifier != 0) {
        ASSERT_TRUE(PressKey(&display, modifier));
    }
    ASSERT_TRUE(TapKey(&display, keycode));
    if (modifier != 0) {
        ASSERT_TRUE(ReleaseKey(&display, modifier));
    }

    // The modifier's own messages come too; they are passed over.
    const unsigned scan = keycode - 8u;
    for (const bool release : {false, true}) {
        CharMessage message;
        do {
            ASSERT_TRUE(NextChar(&message));
        } while (message.scan != scan);
        SCOPED_TRACE(release ? "release" : "press");
        EXPECT_EQ(message.flags & KC_KEYUP, release ? KC_KEYUP : 0u);
        EXPECT_EQ(message.flags & KC_PREVDOWN, 0u);
        EXPECT_EQ(message.flags & KC_SCANCODE, KC_SCANCODE);
        EXPECT_EQ(message.flags & KC_CHAR, key.character != 0 ? KC_CHAR : 0u);
        EXPECT_EQ(message.flags & KC_VIRTUALKEY, key.virtualKey != 0 ? KC_VIRTUALKEY : 0u);
        EXPECT_EQ(message.flags & (KC_SHIFT | KC_CTRL | KC_ALT), key.modifierFlag);
        EXPECT_EQ(message.repeat, 1u);
        EXPECT_EQ(message.character, key.character);
        EXPECT_EQ(message.virtualKey, key.virtualKey);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Platform, KeyTest,
    ::testing::Combine(::testing::Bool(),
                       ::testing::Values(KeyCase{"Letter", "q", nullptr, 'q', 0, 0},
                                         KeyCase{"ShiftedLetter", "q", "Shift_L", 'Q', 0, KC_SHIFT},
                                         KeyCase{"Digit", "7", nullptr, '7', 0, 0},
                                         KeyCase{"Return", "Return", nullptr, 0x0D, 0, 0},
                                         KeyCase{"Left", "Left", nullptr, 0, VK_LEFT, 0},
                                         KeyCase{"Up", "Up", nullptr, 0, VK_UP, 0},
                                         KeyCase{"Right", "Right", nullptr, 0, VK_RIGHT, 0},
                                         KeyCase{"Down", "Down", nullptr, 0, VK_DOWN, 0})),
    WindowManagerAndCaseName<KeyCase>);

using InputTest = PmDemoTest;

// A held key repeats as presses marked as repeats, and only its end is a release.
TEST_F(InputTest, AutoRepeatGivesPressesWithoutReleases) {
    ASSERT_TRUE(StartDemo({}));
    ASSERT_TRUE(FocusWindow(&display, demoWindow));
    const uint8_t keycode = KeycodeForName(&display, "Up");
    ASSERT_TRUE(PressKey(&display, keycode));
    CharMessage message;
    ASSERT_TRUE(NextChar(&message));
    EXPECT_EQ(message.flags & (KC_KEYUP | KC_PREVDOWN), 0u);
    for (int repeats = 0; repeats < 3; ++repeats) {
        ASSERT_TRUE(NextChar(&message));
        EXPECT_EQ(message.flags & (KC_KEYUP | KC_PREVDOWN), KC_PREVDOWN);
        EXPECT_EQ(message.virtualKey, VK_UP);
    }
    ASSERT_TRUE(ReleaseKey(&display, keycode));
    do {
        ASSERT_TRUE(NextChar(&message));
        EXPECT_EQ(message.scan, keycode - 8u);
    } while ((message.flags & KC_KEYUP) == 0);
    EXPECT_EQ(message.flags & KC_PREVDOWN, 0u);
}

namespace {
struct Typing {
    const char* name;
    long taps;  // key press and release pairs typed at once
};

void PrintTo(const Typing& typing, std::ostream* out) { *out << typing.name; }
}  // namespace

class TimerAfterInputTest : public InputTest, public ::testing::WithParamInterface<Typing> {};

// Input is handed to the hook in batches, but a timer message never overtakes
// it: the first WM_TIMER after the typing has seen every press and release,
// also when the typing came while the hook was waiting to read the next batch.
// Regression (a flood): what the server still held for the hook's connection,
// more than its socket takes, reached the hook only seconds later.
TEST_P(TimerAfterInputTest, HookHasSeenAllInputBeforeTheNextTimerMessage) {
    ASSERT_TRUE(StartDemo({"--hook-count", "--timer", "100"}));
    const uint8_t a = KeycodeForName(&display, "a");
    auto nextCount = [this](unsigned long* count, long long* at) {
        std::string line;
        return NextLine("hook count ", &line) &&
               std::sscanf(line.c_str(), "hook count %lu at us=%lld", count, at) == 2;
    };
    // One press and release first: once a timer message has counted them, the
    // hook is in the pause after a batch.
    ASSERT_TRUE(TapKey(&display, a));
    unsigned long count = 0;
    long long at = 0;
    do {
        ASSERT_TRUE(nextCount(&count, &at));
    } while (count < 2);
    const long kTaps = GetParam().taps;
    ASSERT_TRUE(TapKeyRepeatedly(&display, a, kTaps));
    const long long typed = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
    do {
        ASSERT_TRUE(nextCount(&count, &at));
    } while (at <= typed);
    EXPECT_EQ(count, 2u * static_cast<unsigned long>(kTaps + 1));
}

INSTANTIATE_TEST_SUITE_P(Platform, TimerAfterInputTest,
                         ::testing::Values(Typing{"AFewTaps", 20}, Typing{"Flood", 100'000}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The hook's view of an injected sequence: each key press and release, each
// press and release of buttons 1 to 3 (X's right button is the platform's 2),
// and nothing for motion or the wheel. The last key marks the end.
class HookTest : public PmDemoTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HookTest, HookSeesKeysAndButtonsTypedIntoAnotherClient) {
    ASSERT_TRUE(StartDemo({"--hook"}));
    std::vector<std::string> clientArguments = {"--geometry", "200x150+300+300"};
    if (GetParam()) clientArguments.push_back("--grab");
    ASSERT_NE(StartTargetClient(clientArguments), nullptr);

    const uint8_t a = KeycodeForName(&display, "a");
    const uint8_t up = KeycodeForName(&display, "Up");
    const uint8_t end = KeycodeForName(&display, "z");
    ASSERT_TRUE(TapKey(&display, a));
    ASSERT_TRUE(MovePointerBy(&display, 5, 3));
    ASSERT_TRUE(ClickButton(&display, 1));
    ASSERT_TRUE(ClickButton(&display, 4));
    ASSERT_TRUE(ClickButton(&display, 3));
    ASSERT_TRUE(ClickButton(&display, 5));
    ASSERT_TRUE(ClickButton(&display, 2));
    ASSERT_TRUE(MovePointerBy(&display, -5, -3));
    ASSERT_TRUE(TapKey(&display, up));
    ASSERT_TRUE(TapKey(&display, end));

    auto key = [](uint8_t keycode, bool release) {
        const USHORT flags = release ? KC_SCANCODE | KC_KEYUP : KC_SCANCODE;
        return HookMessage{WM_CHAR, MPFROMSH2CH(flags, 1, static_cast<UCHAR>(keycode - 8))};
    };
    const std::vector<HookMessage> expected = {
        key(a, false),       key(a, true),      {WM_BUTTON1DOWN, 0}, {WM_BUTTON1UP, 0},
        {WM_BUTTON2DOWN, 0}, {WM_BUTTON2UP, 0}, {WM_BUTTON3DOWN, 0}, {WM_BUTTON3UP, 0},
        key(up, false),      key(up, true),     key(end, false),     key(end, true),
    };
    std::vector<HookMessage> seen;
    while (seen.size() < expected.size()) {
        HookMessage message;
        ASSERT_TRUE(NextHook(&message));
        seen.push_back(message);
        if (message == key(end, true)) break;
    }
    EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(Platform, HookTest, ::testing::Bool(), [](const auto& testInfo) {
    return std::string(testInfo.param ? "ClientHoldsAKeyboardGrab" : "ClientHasTheFocus");
});
