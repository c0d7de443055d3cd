// The message queue and loop: posting, sending, dispatching, and waiting for
// window-system events, timer deadlines, hook input and ending signals without polling.
#include "core/win_queue.h"

#include <poll.h>  // for ppoll

#include <algorithm>
#include <cstdint>
#include <ctime>  // for timespec
#include <deque>

#include "core/clock.h"
#include "core/dos_exit_list.h"
#include "core/std_window.h"
#include "core/win_anchor.h"
#include "core/win_hook.h"
#include "core/win_timer.h"
#include "core/window_paint.h"
#include "core/window_system.h"
#include "pm.h"

// The handle of the thread's one message queue.
static constexpr HMQ kQueueHandle = 0x4D01;

// Posting fails beyond this many waiting messages, so a runaway poster cannot
// take all memory.
static constexpr size_t kQueueLimit = 65536;

struct MessageQueue {
    HMQ hmq = NULLHANDLE;
    std::deque<QMSG> messages;
    bool loopAnnounced = false;  // ending signals are handed to the loop
};

static MessageQueue queue;

// Milliseconds on the monotonic clock, wrapping at 32 bits.
static ULONG MessageTime() {
    return static_cast<ULONG>(static_cast<uint64_t>(MonotonicClockNs() / 1'000'000) & 0xFFFFFFFFu);
}

static bool Wanted(const QMSG& qmsg, HWND filter, ULONG first, ULONG last) {
    if (qmsg.msg == WM_QUIT) return true;
    if (filter != NULLHANDLE && qmsg.hwnd != filter) return false;
    return (first == 0 && last == 0) || (first <= qmsg.msg && qmsg.msg <= last);
}

static bool TakeQueued(HWND filter, ULONG first, ULONG last, QMSG* qmsg) {
    const auto it = std::find_if(queue.messages.begin(), queue.messages.end(),
                                 [&](const QMSG& m) { return Wanted(m, filter, first, last); });
    if (it == queue.messages.end()) return false;
    *qmsg = *it;
    queue.messages.erase(it);
    return true;
}

static timespec Timeout(int64_t ns) {
    const int64_t wait = std::max<int64_t>(ns, 0);
    return timespec{static_cast<time_t>(wait / 1'000'000'000),
                    static_cast<long>(wait % 1'000'000'000)};
}

// Sleeps until the window connection, the hook connection or an ending signal
// has something, or until the next timer deadline or the end of the hook's quiet
// period; with none of those it sleeps until something happens.
static void Sleep(const WindowSystem& system) {
    system.flush();
    pollfd fds[3];
    nfds_t count = 0;
    fds[count++] = pollfd{system.pollFd(), POLLIN, 0};
    if (const int fd = ExitSignalFd(); fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
    if (const int fd = HookPollFd(); fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
    int64_t deadline = 0;
    bool timed = NextTimerDeadline(&deadline);
    if (int64_t wake = 0; HookWakeTime(&wake)) {
        deadline = timed ? std::min(deadline, wake) : wake;
        timed = true;
    }
    const timespec timeout = Timeout(deadline - MonotonicClockNs());
    ppoll(fds, count, timed ? &timeout : nullptr, nullptr);
}

// A client goes to its window procedure, a frame to the default one.
static MRESULT CallWindow(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const StdWindow* window = FindStdWindow(hwnd);
    if (window == nullptr) return 0;
    if (hwnd == window->client && window->proc != nullptr) {
        return window->proc(hwnd, msg, mp1, mp2);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

bool QueueExists() { return queue.hmq != NULLHANDLE; }

BOOL PostToQueue(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!QueueExists() || queue.messages.size() >= kQueueLimit) return FALSE;
    queue.messages.push_back(QMSG{hwnd, msg, mp1, mp2, MessageTime(), POINTL{0, 0}, 0});
    return TRUE;
}

bool QueueHolds(HWND hwnd, ULONG msg, MPARAM mp1) {
    return std::any_of(queue.messages.begin(), queue.messages.end(), [&](const QMSG& m) {
        return m.hwnd == hwnd && m.msg == msg && m.mp1 == mp1;
    });
}

void DropQueue() { queue.messages.clear(); }

extern "C" {

HMQ WinCreateMsgQueue(HAB hab, LONG) {
    if (!IsAnchorBlock(hab) || QueueExists()) return NULLHANDLE;
    queue.hmq = kQueueHandle;
    return queue.hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    if (hmq == NULLHANDLE || hmq != queue.hmq) return FALSE;
    queue.messages.clear();
    queue.hmq = NULLHANDLE;
    return TRUE;
}

BOOL WinGetMsg(HAB hab, QMSG* qmsg, HWND filter, ULONG first, ULONG last) {
    if (qmsg == nullptr) return FALSE;
    const QMSG quit{NULLHANDLE, WM_QUIT, 0, 0, 0, POINTL{0, 0}, 0};
    if (!IsAnchorBlock(hab) || !QueueExists()) {
        *qmsg = quit;
        return FALSE;
    }
    const WindowSystem& system = *ActiveWindowSystem();
    if (!queue.loopAnnounced) {
        ExitSignalLoopActive();
        queue.loopAnnounced = true;
    }
    for (;;) {
        if (ExitSignalPending()) RunExitListForPendingSignal();
        // A lost connection ends the loop like WM_QUIT, so the program shuts down in order.
        if (!system.alive()) {
            *qmsg = quit;
            return FALSE;
        }
        system.readEvents();
        const int64_t now = MonotonicClockNs();
        ServiceHooks(now, false);
        ExpireTimers(now);
        if (TakeQueued(filter, first, last, qmsg)) {
            // Input that came before a timer message reaches the hooks before it.
            if (qmsg->msg == WM_TIMER) ServiceHooks(MonotonicClockNs(), true);
            return qmsg->msg != WM_QUIT ? TRUE : FALSE;
        }
        const bool paintWanted =
            (first == 0 && last == 0) || (first <= WM_PAINT && WM_PAINT <= last);
        if (paintWanted && TakeWindowPaint(filter, qmsg)) {
            qmsg->time = MessageTime();
            return TRUE;
        }
        if (system.alive()) Sleep(system);
    }
}

MRESULT WinDispatchMsg(HAB, const QMSG* qmsg) {
    if (qmsg == nullptr) return 0;
    return CallWindow(qmsg->hwnd, qmsg->msg, qmsg->mp1, qmsg->mp2);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (hwnd != NULLHANDLE && FindStdWindow(hwnd) == nullptr) return FALSE;
    return PostToQueue(hwnd, msg, mp1, mp2);
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return CallWindow(hwnd, msg, mp1, mp2);
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM, MPARAM) {
    switch (msg) {
        case WM_CLOSE:
            WinPostMsg(hwnd, WM_QUIT, 0, 0);
            return 0;
        case WM_PAINT:
            ValidateClientPaint(hwnd);
            return 0;
        default:
            // WM_ERASEBACKGROUND included: FALSE, the frame does not erase.
            return 0;
    }
}

}  // extern "C"
