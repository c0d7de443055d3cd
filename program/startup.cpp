// Start-up, message loop and shutdown of the meter window.
#include "startup.h"

#include "busyhook.h"
#include "meter_window.h"
#include "settings.h"

HAB hab = NULLHANDLE;
HMQ hmq = NULLHANDLE;

static constexpr const char* CLASS_NAME = "busybar";
static constexpr const char* kTitle = "BusyBar";

// A thin border, no title bar, system menu or sizing border; listed in the
// task list under the title.
static constexpr ULONG kFrameFlags = FCF_BORDER | FCF_TASKLIST | FCF_NOBYTEALIGN | FCF_AUTOICON;

// Ends a start-up that got as far as the queue.
static int AbandonStartUp() {
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return kExitProgramEnd;
}

int RunMeter() {
    hab = WinInitialize(0);
    if (hab == NULLHANDLE) return kExitProgramEnd;
    hmq = WinCreateMsgQueue(hab, 0);
    if (hmq == NULLHANDLE) {
        WinTerminate(hab);
        return kExitProgramEnd;
    }
    // From here on the hook is released however the process ends.
    DosExitList(EXLST_ADD, ExitListRoutine);

    if (!WinRegisterClass(hab, CLASS_NAME, MeterWindowProc, CS_SIZEREDRAW | CS_SYNCPAINT, 0)) {
        return AbandonStartUp();
    }
    ULONG flags = kFrameFlags;
    HWND client = NULLHANDLE;
    const HWND frame =
        WinCreateStdWindow(HWND_DESKTOP, 0, &flags, CLASS_NAME, kTitle, 0, NULLHANDLE, 0, &client);
    if (frame == NULLHANDLE) return AbandonStartUp();

    // Shown on top without taking the focus.
    WinSetWindowPos(frame, HWND_TOP, geometry.xOffset, geometry.yOffset, geometry.width,
                    geometry.height, SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW);
    // Without the hook the meter still runs; it only ever falls by itself.
    BusyBarInit(client);

    QMSG qmsg{};
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);

    BusyBarKill();
    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    // Only our handle is released: the library stays loaded for the exit
    // routine, which still calls into it.
    HMODULE module = NULLHANDLE;
    if (DosQueryModuleHandle(kBusyHookModule, &module) == NO_ERROR) DosFreeModule(module);
    return kExitProgramEnd;
}

void ExitListRoutine(ULONG /*termCode*/) {
    BusyBarKill();
    DosExitList(EXLST_EXIT, ExitListRoutine);
}
