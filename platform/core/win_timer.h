// Window timers, kept as deadlines on the monotonic clock.
#pragma once

#include <cstdint>

#include "core/clock.h"
#include "pm.h"

// The shortest period a timer fires at; shorter ones, 0 included, are raised to it.
constexpr ULONG kShortestTimerMs = 30;

// The earliest deadline of a running timer; false when none runs.
bool NextTimerDeadline(int64_t* deadline);

// Posts WM_TIMER for each timer whose deadline has come and sets its next one.
void ExpireTimers(int64_t now);

void StopWindowTimers(HWND hwnd);
void StopAllTimers();

// A timer of the platform's own rather than a window's: `fire` runs from the
// message loop at the first deadline, firstNs from now, then every periodNs,
// until it is stopped. Starting it again starts it anew.
using TimerAction = void (*)();
void StartActionTimer(TimerAction fire, int64_t firstNs, int64_t periodNs);
void StopActionTimer(TimerAction fire);
