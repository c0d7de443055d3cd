// Names of the shared objects: one set per user and session (a Wayland
// session, else an X display).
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

// Longest key kept; longer display or socket names are cut, which at worst
// lets two oddly named sessions share a counter.
constexpr size_t kMaxDisplayKey = 64;

// The display part of the names, from the value of DISPLAY (nullptr when
// unset): "[host]:number[.screen]" gives "number" for a local display and
// "host-number" otherwise; any other text is kept with "-raw" after it, so it
// never takes a display's key. Characters outside
// [A-Za-z0-9._-] become '_', so outside input never changes the directory.
std::string DisplayKey(const char* display);

// The session part of the names from the value of WAYLAND_DISPLAY: the
// socket's name with "-wayland" after it, characters outside [A-Za-z0-9._-]
// made '_'. An absolute path into the runtime directory `runtimeDir` (nullptr
// when unset) names the same socket as its last part alone and gets its key;
// any other path is kept whole, and a name too long is cut at its start,
// since the end tells sockets apart. A display's key ends in a digit, in
// "nodisplay" or in "-raw", so no display ever takes a Wayland session's key.
std::string WaylandKey(const char* waylandDisplay, const char* runtimeDir);

// The key of this process's session: from WAYLAND_DISPLAY when it is set and
// not empty (a Wayland session), else from DISPLAY.
std::string SessionKey(const char* waylandDisplay, const char* display, const char* runtimeDir);

// An object's name: a file name in the user's runtime directory, or a POSIX
// shared memory name (leading '/', the user id in it) when there is none.
std::string SegmentObjectName(SegmentObject object, std::string_view key, bool inRuntimeDir,
                              uid_t uid);
