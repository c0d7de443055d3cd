// The input hook's own X connection, whose raw events are read in batches.
#pragma once

#include <cstdint>

// How long the loop leaves the hook connection unwatched after reading from it:
// events of a burst then cost one wake-up together instead of one each, and
// steady input two wake-ups a second. Short enough that the server never holds
// more than a moment's input for us.
constexpr int64_t kHookQuietNs = 500'000'000;

// The hook connection's descriptor when the loop should watch it, else -1.
int HookPollFd();

// When the current quiet period ends; false when the hook is not quiet.
bool HookWakeTime(int64_t* when);

// Calls the hooks once for each raw event waiting, in order, unless the hook
// is quiet until after now; force reads at once (before a WM_TIMER goes out)
// and leaves the connection watched, so the next event is read as it comes.
void ServiceHooks(int64_t now, bool force);

void ReleaseAllHooks();
