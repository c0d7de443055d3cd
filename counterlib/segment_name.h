// Names of the shared objects: one set per user and X display.
#pragma once

#include <sys/types.h>  // for uid_t

#include <string>       // for the names built here
#include <string_view>  // for the key passed in

// The three objects of one desktop's counter.
enum class SegmentObject {
    counter,        // the CounterState itself
    setupLock,      // held exclusively while a loading process decides whether to zero
    installerLock,  // held exclusively by the process whose hook is alive
};

// Longest key kept; longer display names are cut, which at worst lets two
// oddly named displays share a counter.
constexpr size_t kMaxDisplayKey = 64;

// The display part of the names, from the value of DISPLAY (nullptr when
// unset): "[host]:number[.screen]" gives "number" for a local display and
// "host-number" otherwise; any other text is kept with "-raw" after it, so it
// never takes a display's key. Characters outside
// [A-Za-z0-9._-] become '_', so outside input never changes the directory.
std::string DisplayKey(const char* display);

// An object's name: a file name in the user's runtime directory, or a POSIX
// shared memory name (leading '/', the user id in it) when there is none.
std::string SegmentObjectName(SegmentObject object, std::string_view key, bool inRuntimeDir,
                              uid_t uid);
