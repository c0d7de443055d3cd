// Installs the desktop-wide input hook from a process of its own and keeps it while its message
// loop runs, so that tests can count input typed into other clients. Prints "installed TRUE"
// (or FALSE) once BusyBarInit has returned; a close request to its window releases the hook
// with BusyBarKill and prints "released"; an ending signal releases it through the exit list.
#include <cstdio>

#include "busyhook.h"
#include "pm.h"

static constexpr const char* kClassName = "counter_installer";

static void Say(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

static MRESULT InstallerWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CLOSE) {
        // Release only: the loop goes on, so tests can see that nothing counts any more.
        BusyBarKill();
        Say("released\n");
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

static void ReleaseAtExit(ULONG) {
    BusyBarKill();
    DosExitList(EXLST_EXIT, ReleaseAtExit);
}

int main() {
    HAB hab = WinInitialize(0);
    HMQ hmq = hab != NULLHANDLE ? WinCreateMsgQueue(hab, 0) : NULLHANDLE;
    if (hmq == NULLHANDLE) {
        Say("no display\n");
        return 1;
    }
    DosExitList(EXLST_ADD, ReleaseAtExit);
    ULONG flags = FCF_BORDER;
    HWND client = NULLHANDLE;
    HWND frame = NULLHANDLE;
    if (WinRegisterClass(hab, kClassName, InstallerWindowProc, 0, 0)) {
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, kClassName, "CounterInstaller", 0,
                                   NULLHANDLE, 0, &client);
    }
    if (frame == NULLHANDLE) {
        Say("no window\n");
        return 1;
    }
    // The window stays hidden: it only gives the hook an anchor block and takes close requests.
    Say(BusyBarInit(client) ? "installed TRUE\n" : "installed FALSE\n");
    QMSG qmsg{};
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
    BusyBarKill();
    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
