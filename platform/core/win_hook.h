// What the message loop and the anchor block ask of the input hook.
#pragma once

#include <cstdint>

// The hook source's descriptor when the loop should watch it, else -1.
int HookPollFd();

// When the current quiet period ends; false when the hook is not quiet.
bool HookWakeTime(int64_t* when);

// Calls the hooks once for each input message waiting, in order, unless the
// hook is quiet until after now; force reads at once (before a WM_TIMER goes
// out) and leaves the source watched, so the next input is read as it comes.
void ServiceHooks(int64_t now, bool force);

void ReleaseAllHooks();
