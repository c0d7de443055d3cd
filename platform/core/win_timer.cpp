// Window timers: periodic WM_TIMER messages from monotonic-clock deadlines.
#include "core/win_timer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/clock.h"
#include "core/std_window.h"
#include "core/win_anchor.h"
#include "core/win_queue.h"
#include "core/window_system.h"
#include "pm.h"

static constexpr int64_t kNsPerMs = 1'000'000;

struct Timer {
    HWND hwnd;
    ULONG id;
    int64_t period;                // nanoseconds
    int64_t deadline;              // monotonic nanoseconds of the next expiry
    TimerAction action = nullptr;  // run instead of posting WM_TIMER
};

static std::vector<Timer> timers;

static Timer* FindTimer(HWND hwnd, ULONG id) {
    for (Timer& timer : timers) {
        if (timer.action == nullptr && timer.hwnd == hwnd && timer.id == id) return &timer;
    }
    return nullptr;
}

// The next deadline stays on the grid of the first one; periods that passed
// while the thread was busy are skipped, not made up.
static void NextDeadline(Timer& timer, int64_t now) {
    const int64_t missed = (now - timer.deadline) / timer.period + 1;
    timer.deadline += missed * timer.period;
}

bool NextTimerDeadline(int64_t* deadline) {
    if (timers.empty()) return false;
    int64_t earliest = timers.front().deadline;
    for (const Timer& timer : timers) {
        if (timer.deadline < earliest) earliest = timer.deadline;
    }
    *deadline = earliest;
    return true;
}

void ExpireTimers(int64_t now) {
    std::vector<TimerAction> due;
    for (Timer& timer : timers) {
        if (timer.deadline > now) continue;
        if (timer.action != nullptr) {
            due.push_back(timer.action);
        } else if (!QueueHolds(timer.hwnd, WM_TIMER, timer.id)) {
            // One WM_TIMER waits at most per timer, as for painting.
            PostToQueue(timer.hwnd, WM_TIMER, timer.id, 0);
        }
        NextDeadline(timer, now);
    }
    // Actions run once the list is no longer walked: they may start or stop timers.
    for (const TimerAction fire : due) fire();
}

void StopWindowTimers(HWND hwnd) {
    std::erase_if(timers, [hwnd](const Timer& timer) {
        return timer.action == nullptr && timer.hwnd == hwnd;
    });
}

void StopAllTimers() { timers.clear(); }

void StartActionTimer(TimerAction fire, int64_t firstNs, int64_t periodNs) {
    StopActionTimer(fire);
    const int64_t period = std::max<int64_t>(periodNs, 1);
    timers.push_back(
        Timer{NULLHANDLE, 0, period, MonotonicClockNs() + std::max<int64_t>(firstNs, 0), fire});
}

void StopActionTimer(TimerAction fire) {
    std::erase_if(timers, [fire](const Timer& timer) { return timer.action == fire; });
}

extern "C" {

ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG id, ULONG milliseconds) {
    if (!IsAnchorBlock(hab) || id == 0) return 0;
    if (hwnd != NULLHANDLE && FindStdWindow(hwnd) == nullptr) return 0;
    const ULONG ms = milliseconds < kShortestTimerMs ? kShortestTimerMs : milliseconds;
    const int64_t period = static_cast<int64_t>(ms) * kNsPerMs;
    const int64_t deadline = MonotonicClockNs() + period;
    if (Timer* timer = FindTimer(hwnd, id)) {
        timer->period = period;
        timer->deadline = deadline;
    } else {
        timers.push_back(Timer{hwnd, id, period, deadline});
    }
    return id;
}

BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG id) {
    if (!IsAnchorBlock(hab)) return FALSE;
    const size_t before = timers.size();
    std::erase_if(timers, [hwnd, id](const Timer& timer) {
        return timer.action == nullptr && timer.hwnd == hwnd && timer.id == id;
    });
    return timers.size() != before ? TRUE : FALSE;
}

}  // extern "C"
