#include "input/evdev/evdev_message.h"

#include <cstdint>

#include "input/evdev/evdev_device.h"

// EV_KEY values.
static constexpr int32_t kReleased = 0;
static constexpr int32_t kPressed = 1;

// The event's time in milliseconds, wrapping as the queue's time does.
static ULONG MillisecondsOf(const input_event& event) {
    const uint64_t seconds = static_cast<uint64_t>(event.input_event_sec);
    const uint64_t micros = static_cast<uint64_t>(event.input_event_usec);
    return static_cast<ULONG>((seconds * 1000 + micros / 1000) & 0xFFFFFFFFU);
}

static ULONG ButtonMessage(uint16_t code, bool down) {
    switch (code) {
        case BTN_LEFT:
            return down ? WM_BUTTON1DOWN : WM_BUTTON1UP;
        case BTN_RIGHT:
            return down ? WM_BUTTON2DOWN : WM_BUTTON2UP;
        case BTN_MIDDLE:
            return down ? WM_BUTTON3DOWN : WM_BUTTON3UP;
        default:
            return 0;
    }
}

bool HookMessageOf(const input_event& event, QMSG* qmsg) {
    *qmsg = QMSG{NULLHANDLE, 0, 0, 0, MillisecondsOf(event), POINTL{0, 0}, 0};
    if (event.type == EV_SYN && event.code == SYN_DROPPED) {
        // The reader's buffer overflowed and events were lost: there was input,
        // but which is unknown. One key message says so.
        qmsg->msg = WM_CHAR;
        qmsg->mp1 = MPFROMSH2CH(0, 1, 0);
        return true;
    }
    if (event.type != EV_KEY || !IsCountedEvdevKeyCode(event.code)) return false;
    if (event.value != kPressed && event.value != kReleased) return false;
    const bool down = event.value == kPressed;
    qmsg->msg = ButtonMessage(event.code, down);
    if (qmsg->msg == 0) {
        // Kernel key codes are the scan codes the X source reports too.
        const USHORT flags = down ? KC_SCANCODE : KC_SCANCODE | KC_KEYUP;
        qmsg->msg = WM_CHAR;
        qmsg->mp1 = MPFROMSH2CH(flags, 1, static_cast<UCHAR>(event.code & 0xFF));
    }
    return true;
}
