// A recording fake of the platform calls for unit tests: each call is recorded
// as a line of text, and tests choose what the calls return.
#pragma once

#include <string>
#include <vector>

#include "pm.h"

namespace fake {

// What the calls return and report; Reset() restores these defaults.
struct Results {
    HAB initialize = 0x100;               // WinInitialize
    HMQ createMsgQueue = 0x200;           // WinCreateMsgQueue
    BOOL registerClass = TRUE;            // WinRegisterClass
    HWND createFrame = 0x300;             // WinCreateStdWindow; the client is createFrame + 1
    HAB queryAnchorBlock = 0x100;         // WinQueryAnchorBlock
    LONG screenWidth = 1024;              // WinQuerySysValue(SV_CXSCREEN)
    LONG screenHeight = 768;              // WinQuerySysValue(SV_CYSCREEN)
    RECTL windowRect{0, 0, 10, 234};      // WinQueryWindowRect
    RECTL updateRect{0, 0, 10, 234};      // WinBeginPaint's update rectangle
    HPS beginPaint = 0x400;               // WinBeginPaint
    std::vector<BOOL> fillRect;           // WinFillRect, one per call in order; TRUE once used up
    ULONG startTimer = 1;                 // WinStartTimer; ~0u means "return the id passed"
    BOOL setHook = TRUE;                  // WinSetHook
    BOOL releaseHook = TRUE;              // WinReleaseHook
    APIRET queryModuleHandle = NO_ERROR;  // DosQueryModuleHandle
    HMODULE moduleHandle = 0x500;         // the handle it reports
    MRESULT defWindowProc = 0;            // WinDefWindowProc
};

extern Results results;

// Forgets every recorded call, message and window, and restores the defaults.
void Reset();

// Every call made since Reset(), in order, one line each, for example
// "WinFillRect(0x400, {0,0,10,5}, 4)" or "DosBeep(750, 75)". Handles are
// written in hex, numbers in decimal, rectangles as {xLeft,yBottom,xRight,yTop}.
const std::vector<std::string>& Calls();

// The recorded calls whose line starts with `prefix` (a call's name, say).
std::vector<std::string> CallsStartingWith(const std::string& prefix);

// Messages posted with WinPostMsg and not yet taken by WinGetMsg.
const std::vector<QMSG>& PostedMessages();

// The window procedure that WinSendMsg and WinDispatchMsg call for a window:
// the one of a window created through WinCreateStdWindow, else this one.
void SetWindowProc(PFNWP proc);

// The hook procedure installed by WinSetHook and not yet released, or nullptr.
PFNINPUTHOOK InstalledHook();

}  // namespace fake
