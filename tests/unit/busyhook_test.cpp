// The input hook and the four functions of busyhook over the platform fake.
// Each test loads the library afresh on a private runtime directory, so the
// counter starts from zero and no real desktop's counter is touched.
#include "busyhook.h"

#include <dlfcn.h>  // for loading the library inside the test
#include <gtest/gtest.h>
#include <unistd.h>  // for symlink

#include <cstdio>      // for snprintf
#include <cstdlib>     // for setenv
#include <filesystem>  // for removing the runtime directory
#include <string>
#include <vector>

#include "fake_pm.h"

namespace {

// The client window the program hands to BusyBarInit.
constexpr HWND kClient = 0x301;

// SetUp prepares the environment but leaves loading to the test, because a test may have to change
// the runtime directory before the library sees it, as RefusedCounterCountsInThisProcess does.
class BusyHook : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's in place, so this has to be a writable array,
        // not a pointer to a literal.
        char pattern[] = "/tmp/busyhook-unit-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        runtimeDir_ = pattern;
        setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
        // With both display variables unset the session's key is "nodisplay" whatever desktop the
        // tests run on, so the counter's file name is known in advance.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        fake::Reset();
    }

    void TearDown() override {
        if (library_ != nullptr) dlclose(library_);
        std::error_code ignored;
        // remove_all deletes a symbolic link itself and does not follow it, so the link to /tmp
        // that one test plants here goes without touching /tmp. The error code overload reports a
        // failure without throwing.
        std::filesystem::remove_all(runtimeDir_, ignored);
    }

    void Load() {
        // RTLD_NOLOAD loads nothing and gives a handle only when the library is already in the
        // process. A null result therefore shows that the last dlclose really unloaded it;
        // otherwise its static data, such as an installed hook, would carry over into this test.
        ASSERT_EQ(dlopen(BUSYHOOK_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr)
            << "an earlier test left the library loaded";
        library_ = dlopen(BUSYHOOK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        // decltype does not evaluate its operand, so the header supplies the function's type while
        // the address comes from the library just loaded.
        Kill = Function<decltype(&BusyBarKill)>("BusyBarKill");
        Init = Function<decltype(&BusyBarInit)>("BusyBarInit");
        GetCount = Function<decltype(&BusyBarGetCount)>("BusyBarGetCount");
        ClearCount = Function<decltype(&BusyBarClearCount)>("BusyBarClearCount");
    }

    // Passes one message through the hook installed with the platform.
    void Hook(ULONG msg, USHORT flags = 0) {
        PFNINPUTHOOK hook = fake::InstalledHook();
        ASSERT_NE(hook, nullptr) << "no hook installed";
        QMSG message{};
        message.hwnd = kClient;
        message.msg = msg;
        // The flags fill the low 16 bits, as in WM_CHAR's first parameter. Button messages get the
        // same value, since the tests tell them apart by number alone.
        message.mp1 = MPFROMSH2CH(flags, 1, 0x1e);
        // FALSE lets the message go on to the application. Checking it here covers counted and
        // ignored messages alike: the hook may watch input but not swallow it.
        EXPECT_EQ(hook(fake::results.queryAnchorBlock, &message, 0), FALSE);
    }

    // Null until Load; the addresses point into the library and are dead once TearDown closes it.
    decltype(&BusyBarKill) Kill = nullptr;
    decltype(&BusyBarInit) Init = nullptr;
    decltype(&BusyBarGetCount) GetCount = nullptr;
    decltype(&BusyBarClearCount) ClearCount = nullptr;
    std::string runtimeDir_;

private:
    template <typename F>
    F Function(const char* name) {
        void* address = dlsym(library_, name);
        // A fatal ASSERT needs a function returning void, so a missing export is reported with
        // EXPECT.
        EXPECT_NE(address, nullptr) << name << " is not exported";
        return reinterpret_cast<F>(address);
    }

    void* library_ = nullptr;
};

// ---- Which messages count ---------------------------------------------------

struct Message {
    ULONG msg;
    // What GetCount must read after this one message, starting from zero.
    ULONG counted;
};

void PrintTo(const Message& m, std::ostream* out) { *out << "message 0x" << std::hex << m.msg; }

// The sums with WM_CHAR catch a hook that compares part of the number: 0x100 + WM_CHAR has the
// same low 8 bits as WM_CHAR, and 0x10000 + WM_CHAR the same low 16.
const Message kMessages[] = {
    {WM_MOUSEMOVE, 0},
    {WM_BUTTON1DOWN, 1},
    {WM_BUTTON1UP, 1},
    {WM_BUTTON1DBLCLK, 0},
    {WM_BUTTON2DOWN, 1},
    {WM_BUTTON2UP, 1},
    {WM_BUTTON2DBLCLK, 0},
    {WM_BUTTON3DOWN, 1},
    {WM_BUTTON3UP, 1},
    {WM_BUTTON3DBLCLK, 0},
    {WM_CHAR, 1},
    {0x6F, 0},
    {0x7B, 0},
    {0, 0},
    {WM_CREATE, 0},
    {WM_PAINT, 0},
    {WM_TIMER, 0},
    {WM_USER + 1, 0},
    {0x100 + WM_CHAR, 0},
    {0x10000 + WM_CHAR, 0},
    {0xFFFFFFFF, 0},
};

// BusyHook is already a Test, so WithParamInterface adds just the parameter; TestWithParam would
// bring in a second Test base.
class HookMessage : public BusyHook, public ::testing::WithParamInterface<Message> {};

TEST_P(HookMessage, CountsOnlyKeysAndButtonPressesAndReleases) {
    Load();
    ASSERT_EQ(Init(kClient), TRUE);
    Hook(GetParam().msg);
    EXPECT_EQ(GetCount(), GetParam().counted);
}

INSTANTIATE_TEST_SUITE_P(Messages, HookMessage, ::testing::ValuesIn(kMessages),
                         [](const ::testing::TestParamInfo<Message>& param) {
                             // The name comes from the message number, so a number listed twice
                             // would give two tests one name, which GoogleTest rejects. The
                             // longest, "xFFFFFFFF", fits easily.
                             char name[24];
                             std::snprintf(name, sizeof name, "x%X", param.param.msg);
                             return std::string(name);
                         });

struct Gesture {
    const char* what;
    std::vector<std::pair<ULONG, USHORT>> messages;  // message number and WM_CHAR flags
    ULONG count;
};

void PrintTo(const Gesture& g, std::ostream* out) { *out << g.what; }

// WM_CHAR counts whatever its flags, so a held key gives press, repeat and release: 3. A double
// click sends four messages but counts 3, because its second press arrives as WM_BUTTON1DBLCLK,
// which is not counted.
const Gesture kGestures[] = {
    {"KeyPressAndRelease",
     {{WM_CHAR, KC_CHAR | KC_SCANCODE}, {WM_CHAR, KC_KEYUP | KC_SCANCODE}},
     2},
    {"KeyHeldDown",
     {{WM_CHAR, KC_SCANCODE},
      {WM_CHAR, KC_PREVDOWN | KC_SCANCODE},
      {WM_CHAR, KC_KEYUP | KC_PREVDOWN | KC_SCANCODE}},
     3},
    {"DoubleClick",
     {{WM_BUTTON1DOWN, 0}, {WM_BUTTON1UP, 0}, {WM_BUTTON1DBLCLK, 0}, {WM_BUTTON1UP, 0}},
     3},
    {"PointerMovedOnly", {{WM_MOUSEMOVE, 0}, {WM_MOUSEMOVE, 0}, {WM_MOUSEMOVE, 0}}, 0},
    {"DragWithSecondButton",
     {{WM_BUTTON2DOWN, 0}, {WM_MOUSEMOVE, 0}, {WM_MOUSEMOVE, 0}, {WM_BUTTON2UP, 0}},
     2},
};

class HookGesture : public BusyHook, public ::testing::WithParamInterface<Gesture> {};

TEST_P(HookGesture, CountsItsPressesAndReleases) {
    Load();
    ASSERT_EQ(Init(kClient), TRUE);
    for (const auto& [msg, flags] : GetParam().messages) Hook(msg, flags);
    EXPECT_EQ(GetCount(), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(Gestures, HookGesture, ::testing::ValuesIn(kGestures),
                         [](const auto& param) { return std::string(param.param.what); });

// ---- Installing and releasing the hook --------------------------------------

enum class Op {
    init,              // BusyBarInit(kClient), with the result expected
    kill,              // BusyBarKill(), with the result expected
    failModuleLookup,  // DosQueryModuleHandle fails from here on
    failSetHook,       // WinSetHook returns FALSE from here on
    passSetHook,       // WinSetHook returns TRUE from here on
    failReleaseHook,   // WinReleaseHook returns FALSE from here on
    newHandles,        // later calls get another anchor block and module handle
};

struct Step {
    Op op;
    // Read for init and kill alone; the other operations ignore it.
    BOOL result = TRUE;
};

struct Lifecycle {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> calls;  // every platform call made, in order
};

void PrintTo(const Lifecycle& l, std::ostream* out) { *out << l.what; }

// The expected lines are built from the fake's default results: anchor block 0x100 and module
// 0x500. 0x301 is kClient. Changing those defaults means changing these.
const std::string kQuery = "DosQueryModuleHandle(\"busyhook.dll\")";
const std::string kAnchor = "WinQueryAnchorBlock(0x301)";
const std::string kSet = "WinSetHook(0x100, 0x0, 1, 0x500)";
const std::string kRelease = "WinReleaseHook(0x100, 0x0, 1, 0x500)";
const std::string kReport = "WinReportHookSource(0x100, 1)";

// Init returns TRUE even when WinSetHook refuses, and keeps the module and anchor it looked up:
// the next Init repeats just kSet and kReport. A failed module lookup returns FALSE before the
// anchor is asked for, and the next Init looks it up again, hence kQuery twice. After a Kill, even
// one whose release failed, Init starts over from kQuery.
const Lifecycle kLifecycles[] = {
    {"KillBeforeInitDoesNothing", {{Op::kill}}, {}},
    {"InitInstallsWithItsOwnModule", {{Op::init}}, {kQuery, kAnchor, kSet}},
    {"InitTwiceInstallsOnce", {{Op::init}, {Op::init}}, {kQuery, kAnchor, kSet}},
    {"KillReleasesOnce", {{Op::init}, {Op::kill}, {Op::kill}}, {kQuery, kAnchor, kSet, kRelease}},
    {"InitAfterKillInstallsAgainWithNewHandles",
     {{Op::init}, {Op::kill}, {Op::newHandles}, {Op::init}, {Op::kill}},
     {kQuery, kAnchor, kSet, kRelease, kQuery, kAnchor, "WinSetHook(0x111, 0x0, 1, 0x511)",
      "WinReleaseHook(0x111, 0x0, 1, 0x511)"}},
    {"ModuleNotFoundFailsAndLeavesItUninstalled",
     {{Op::failModuleLookup}, {Op::init, FALSE}, {Op::kill}, {Op::init, FALSE}},
     {kQuery, kQuery}},
    // Regression: a hook the platform refused was recorded as installed, and no copy
    // installed one until every copy had ended.
    {"RefusedSetHookIsTriedAgainAndNeverReleased",
     {{Op::failSetHook}, {Op::init}, {Op::init}, {Op::passSetHook}, {Op::init}, {Op::kill}},
     {kQuery, kAnchor, kSet, kReport, kSet, kReport, kSet, kRelease}},
    {"RefusedSetHookLeavesNothingToRelease",
     {{Op::failSetHook}, {Op::init}, {Op::kill}},
     {kQuery, kAnchor, kSet, kReport}},
    {"FailedReleaseStillCountsAsReleased",
     {{Op::failReleaseHook}, {Op::init}, {Op::kill}, {Op::kill}, {Op::init}},
     {kQuery, kAnchor, kSet, kRelease, kQuery, kAnchor, kSet}},
};

class HookLifecycle : public BusyHook, public ::testing::WithParamInterface<Lifecycle> {};

TEST_P(HookLifecycle, MakesExactlyTheseCalls) {
    Load();
    for (const Step& step : GetParam().steps) {
        switch (step.op) {
            case Op::init:
                EXPECT_EQ(Init(kClient), step.result);
                break;
            case Op::kill:
                EXPECT_EQ(Kill(), step.result);
                break;
            case Op::failModuleLookup:
                fake::results.queryModuleHandle = ERROR_MOD_NOT_FOUND;
                break;
            case Op::failSetHook:
                fake::results.setHook = FALSE;
                break;
            case Op::passSetHook:
                fake::results.setHook = TRUE;
                break;
            case Op::failReleaseHook:
                fake::results.releaseHook = FALSE;
                break;
            case Op::newHandles:
                // Both values differ from the defaults, so an Init that reused the handles from
                // before the Kill would show 0x100 and 0x500 in its calls.
                fake::results.queryAnchorBlock = 0x111;
                fake::results.moduleHandle = 0x511;
                break;
        }
    }
    // The whole list is compared, so an extra call fails too. Loading must make none:
    // KillBeforeInitDoesNothing expects an empty list.
    EXPECT_EQ(fake::Calls(), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Lifecycles, HookLifecycle, ::testing::ValuesIn(kLifecycles),
                         [](const auto& param) { return std::string(param.param.what); });

// The recorded WinSetHook and WinReleaseHook lines do not show the procedure, so the call lists
// above cannot tell whether the right one was released.
TEST_F(BusyHook, HookIsHandedOverAndTakenBackByAddress) {
    Load();
    ASSERT_EQ(Init(kClient), TRUE);
    PFNINPUTHOOK installed = fake::InstalledHook();
    ASSERT_NE(installed, nullptr);
    ASSERT_EQ(Kill(), TRUE);
    // The fake takes the hook back only when given the procedure it was set with.
    EXPECT_EQ(fake::InstalledHook(), nullptr);
}

TEST_F(BusyHook, CountSurvivesInstallAndRemovalUntilCleared) {
    Load();
    EXPECT_EQ(GetCount(), 0u);
    ASSERT_EQ(Init(kClient), TRUE);
    Hook(WM_CHAR);
    Hook(WM_BUTTON1DOWN);
    ASSERT_EQ(Kill(), TRUE);
    EXPECT_EQ(GetCount(), 2u);
    ASSERT_EQ(Init(kClient), TRUE);
    EXPECT_EQ(GetCount(), 2u);
    ClearCount();
    EXPECT_EQ(GetCount(), 0u);
    // Clearing resets the number and leaves the hook installed, so the next release counts from
    // zero to 1.
    Hook(WM_BUTTON1UP);
    EXPECT_EQ(GetCount(), 1u);
}

// Regression: a refused counter installed no hook, and its meter only fell.
TEST_F(BusyHook, RefusedCounterCountsInThisProcess) {
    // The link takes the name the counter would have, "busyhook-" and the key "nodisplay", and has
    // to be there before the library can open its counter.
    ASSERT_EQ(symlink("/tmp", (runtimeDir_ + "/busyhook-nodisplay").c_str()), 0);
    Load();
    EXPECT_EQ(Init(kClient), TRUE);
    EXPECT_EQ(Init(kClient), TRUE);
    Hook(WM_CHAR);
    Hook(WM_BUTTON1UP);
    EXPECT_EQ(GetCount(), 2u);
    ClearCount();
    EXPECT_EQ(GetCount(), 0u);
    EXPECT_EQ(Kill(), TRUE);
    // The same calls as with a shared counter: one installation despite two Inits, and one
    // release.
    EXPECT_EQ(fake::Calls(), (std::vector<std::string>{kQuery, kAnchor, kSet, kRelease}));
}

}  // namespace
