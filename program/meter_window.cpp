// The meter's client window: periods, steps, painting, keys and closing.
#include "meter_window.h"

#include <algorithm>  // for std::clamp, std::min
#include <cstdint>
#include <cstdio>
#include <iterator>  // for std::size

#include "busyhook.h"
#include "meter.h"
#include "placement.h"
#include "settings.h"
#include "startup.h"  // for hab

ULONG timerId = 0;

// The timer's period in milliseconds. checkSeconds is taken as an unsigned
// count, so a negative one is a very long period; one longer than the timer's
// unsigned 32-bit count of milliseconds can hold (about 49.7 days) is held at
// the longest it can, never wrapped round to a short one.
static ULONG TimerPeriod(int32_t seconds) {
    const uint64_t milliseconds = uint64_t{static_cast<uint32_t>(seconds)} * 1000u;
    return static_cast<ULONG>(std::min<uint64_t>(milliseconds, UINT32_MAX));
}

// End of a period: any counted input steps the meter up, none steps it down.
// The step is posted so that it comes after whatever is already queued.
static MRESULT EndPeriod(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (ULONG{SHORT1FROMMP(mp1)} != timerId) return WinDefWindowProc(hwnd, WM_TIMER, mp1, mp2);
    if (BusyBarGetCount() != 0) {
        BusyBarClearCount();
        WinPostMsg(hwnd, WM_METER_UP, 0, 0);
    } else {
        WinPostMsg(hwnd, WM_METER_DOWN, 0, 0);
    }
    return 0;
}

// One step of the meter; only the strip that changed is invalidated.
static MRESULT MoveMeter(HWND hwnd, bool up) {
    const StepResult step = StepMeter(up);
    if (!step.changed) return 0;
    RECTL client;
    WinQueryWindowRect(hwnd, &client);
    const RECTL strip = MeterStripToRepaint(client, step.oldValue, step.newValue);
    WinInvalidateRect(hwnd, &strip, FALSE);
    return 0;
}

// The screen changed (a monitor came or went, a panel took room): the frame is placed again
// by the offsets the command line gave, against the new screen, and the two placement lines
// are written again.
static MRESULT PlaceAgain(HWND hwnd) {
    geometry = askedGeometry;
    PlaceWindow(geometry, settings.xStyleOffsets, stderr);
    WinSetWindowPos(WinQueryWindow(hwnd, QW_PARENT), HWND_TOP, geometry.xOffset, geometry.yOffset,
                    geometry.width, geometry.height, SWP_SIZE | SWP_MOVE);
    return 0;
}

// Fills the update rectangle with the bar and the background. Failures are
// reported by tones only; a horizontal meter checks each fill.
static MRESULT Paint(HWND hwnd) {
    RECTL client;
    WinQueryWindowRect(hwnd, &client);
    RECTL update;
    const HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &update);
    if (hps == NULLHANDLE) {
        DosBeep(600, 50);
        return 0;
    }
    const PaintPlan plan = MeterPaintFills(client, update);
    const int count = std::clamp(plan.count, 0, static_cast<int>(std::size(plan.fills)));
    for (int i = 0; i < count; ++i) {
        const Fill& fill = plan.fills[i];
        const BOOL filled = WinFillRect(hps, &fill.rect, fill.colour);
        if (!settings.horizontal || filled == TRUE) continue;
        // The bar is never drawn in the background colour, so the colour
        // tells the two fills apart also when only one of them is made.
        if (fill.colour == CLR_BACKGROUND) {
            DosBeep(1300, 100);
        } else {
            DosBeep(1200, 50);
        }
    }
    WinEndPaint(hps);
    return 0;
}

// Arrow keys move the meter at once along its own axis; q or Q closes it.
static MRESULT Key(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    const USHORT flags = SHORT1FROMMP(mp1);
    if ((flags & KC_KEYUP) != 0) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);

    bool arrow = true;
    switch (SHORT2FROMMP(mp2)) {
        case VK_UP:
            if (!settings.horizontal) WinSendMsg(hwnd, WM_METER_UP, 0, 0);
            break;
        case VK_DOWN:
            if (!settings.horizontal) WinSendMsg(hwnd, WM_METER_DOWN, 0, 0);
            break;
        case VK_RIGHT:
            if (settings.horizontal) WinSendMsg(hwnd, WM_METER_UP, 0, 0);
            break;
        case VK_LEFT:
            if (settings.horizontal) WinSendMsg(hwnd, WM_METER_DOWN, 0, 0);
            break;
        default:
            arrow = false;
            break;
    }

    const USHORT character = SHORT1FROMMP(mp2);
    if ((flags & KC_CHAR) != 0 && (character == 'q' || character == 'Q')) {
        WinPostMsg(hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    return arrow ? 0 : WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

MRESULT MeterWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            timerId = WinStartTimer(hab, hwnd, kMeterTimerId, TimerPeriod(settings.checkSeconds));
            return 0;
        case WM_TIMER:
            return EndPeriod(hwnd, mp1, mp2);
        case WM_METER_UP:
            return MoveMeter(hwnd, true);
        case WM_METER_DOWN:
            return MoveMeter(hwnd, false);
        case WM_PAINT:
            return Paint(hwnd);
        case WM_ERASEBACKGROUND:
            std::fputs("Asked for background to be erased\n", stderr);
            std::fflush(stderr);
            return TRUE;
        case WM_CLOSE:
            WinStopTimer(hab, hwnd, kMeterTimerId);
            WinPostMsg(hwnd, WM_QUIT, 0, 0);
            return 0;
        case WM_CHAR:
            return Key(hwnd, mp1, mp2);
        case WM_SYSVALUECHANGED:
            return PlaceAgain(hwnd);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
