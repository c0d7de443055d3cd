// Tests of start-up, the message loop and shutdown against the recording fake.
#include "startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "busyhook.h"
#include "fake_pm.h"
#include "meter.h"
#include "meter_window.h"
#include "settings.h"

namespace {

using Calls = std::vector<std::string>;

constexpr HWND kClient = 0x301;  // the fake's client of frame 0x300

// The calls that bring the meter up, up to the message loop.
const Calls kStartUp = {
    "WinInitialize(0)",
    "WinCreateMsgQueue(0x100, 0)",
    "DosExitList(1, routine)",
    "WinRegisterClass(0x100, \"busybar\", 0x2000004, 0)",
    "WinCreateStdWindow(0x1, 0x0, 0x40001a00, \"busybar\", \"BusyBar\", 0x0, 0x0, 0)",
    "WinStartTimer(0x100, 0x301, 1, 4000)",
    "WinSetWindowPos(0x300, 0x3, 1014, 5, 10, 234, 0xf)",
    "DosQueryModuleHandle(\"busyhook.dll\")",
    "WinQueryAnchorBlock(0x301)",
    "WinSetHook(0x100, 0x0, 1, 0x500)",
};

Calls Joined(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class StartUp : public testing::Test {
protected:
    void SetUp() override { StartFresh(); }
    void TearDown() override { BusyBarKill(); }

    // Default settings and a window already placed at 1014, 5.
    static void StartFresh() {
        fake::Reset();
        settings = MeterSettings{};
        geometry = WindowGeometry{10, 234, 1014, false, 5, false};
        meterValue = 0;
        BusyBarClearCount();
    }

    // Runs the whole program with the end of the loop captured; what it wrote
    // on standard error goes to `diagnostics`.
    static int Run(std::string& diagnostics) {
        testing::internal::CaptureStderr();
        const int status = RunMeter();
        diagnostics = testing::internal::GetCapturedStderr();
        return status;
    }
};

TEST_F(StartUp, NormalRunShutsDownInOrder) {
    WinPostMsg(kClient, WM_CLOSE, 0, 0);  // waiting when the loop starts, as after q
    std::string diagnostics;
    EXPECT_EQ(Run(diagnostics), kExitProgramEnd);
    EXPECT_EQ(diagnostics, "");
    EXPECT_EQ(fake::Calls(), Joined({{"WinPostMsg(0x301, 0x29, 0x0, 0x0)"},
                                     kStartUp,
                                     {
                                         "WinGetMsg(0x100, 0x0, 0, 0)",
                                         "WinDispatchMsg(0x100, 0x29)",
                                         "WinStopTimer(0x100, 0x301, 1)",
                                         "WinPostMsg(0x301, 0x2a, 0x0, 0x0)",
                                         "WinGetMsg(0x100, 0x0, 0, 0)",
                                         "WinReleaseHook(0x100, 0x0, 1, 0x500)",
                                         "WinDestroyWindow(0x300)",
                                         "WinDestroyMsgQueue(0x200)",
                                         "WinTerminate(0x100)",
                                         "DosQueryModuleHandle(\"busyhook.dll\")",
                                         "DosFreeModule(0x500)",
                                     }}));
    EXPECT_EQ(fake::InstalledHook(), nullptr);
}

TEST_F(StartUp, EarlyFailuresCleanUpAndEndSilently) {
    const Calls throughClass(kStartUp.begin(), kStartUp.begin() + 4);
    const Calls throughFrame(kStartUp.begin(), kStartUp.begin() + 5);
    const struct {
        const char* name;
        void (*arrange)();
        Calls calls;
    } cases[] = {
        {"no anchor block", [] { fake::results.initialize = NULLHANDLE; }, {"WinInitialize(0)"}},
        {"no queue",
         [] { fake::results.createMsgQueue = NULLHANDLE; },
         {"WinInitialize(0)", "WinCreateMsgQueue(0x100, 0)", "WinTerminate(0x100)"}},
        {"class not registered", [] { fake::results.registerClass = FALSE; },
         Joined({throughClass, {"WinDestroyMsgQueue(0x200)", "WinTerminate(0x100)"}})},
        {"no frame", [] { fake::results.createFrame = NULLHANDLE; },
         Joined({throughFrame, {"WinDestroyMsgQueue(0x200)", "WinTerminate(0x100)"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartFresh();
        c.arrange();
        std::string diagnostics;
        EXPECT_EQ(Run(diagnostics), kExitProgramEnd);
        EXPECT_EQ(diagnostics, "");
        EXPECT_EQ(fake::Calls(), c.calls);
        EXPECT_EQ(fake::InstalledHook(), nullptr);
    }
}

// Without its module handle the library installs no hook, but the meter
// still runs: a period ends with a step down. At shutdown the handle is not
// released either.
TEST_F(StartUp, MissingModuleKeepsTheMeterAndFreesNothing) {
    fake::results.queryModuleHandle = ERROR_MOD_NOT_FOUND;
    meterValue = 100;
    WinPostMsg(kClient, WM_TIMER, kMeterTimerId, 0);
    WinPostMsg(kClient, WM_CLOSE, 0, 0);
    std::string diagnostics;
    EXPECT_EQ(Run(diagnostics), kExitProgramEnd);
    EXPECT_EQ(meterValue, 88);
    EXPECT_EQ(fake::CallsStartingWith("WinSetWindowPos").size(), 1u) << "the window is shown";
    EXPECT_TRUE(fake::CallsStartingWith("WinSetHook").empty());
    EXPECT_TRUE(fake::CallsStartingWith("DosFreeModule").empty());
    ASSERT_FALSE(fake::Calls().empty());
    EXPECT_EQ(fake::Calls().back(), "DosQueryModuleHandle(\"busyhook.dll\")");
}

TEST_F(StartUp, ExitRoutineReleasesTheHookOnce) {
    ASSERT_EQ(BusyBarInit(kClient), TRUE);
    ASSERT_NE(fake::InstalledHook(), nullptr);
    const size_t mark = fake::Calls().size();

    ExitListRoutine(0);
    ExitListRoutine(0);  // as after a normal shutdown: nothing left to release

    const Calls& calls = fake::Calls();
    EXPECT_EQ(Calls(calls.begin() + static_cast<ptrdiff_t>(mark), calls.end()),
              (Calls{"WinReleaseHook(0x100, 0x0, 1, 0x500)", "DosExitList(3, routine)",
                     "DosExitList(3, routine)"}));
    EXPECT_EQ(fake::InstalledHook(), nullptr);
}

}  // namespace
