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

// Longest key made. A name is the same key only for the same session: a name
// that is short and only of [A-Za-z0-9._-] is its own key; any other is
// shortened to a readable part (characters outside that set made '_') with
// '~' and a 64-bit digest of the whole name after it.
constexpr size_t kMaxDisplayKey = 64;

// The display part of the names, from the value of DISPLAY (nullptr when
// unset): "[host]:number[.screen]" gives "number" for a local display and
// "host-number" otherwise (the host made a key as above); any other text is
// made a key with "-raw" after it, so it never takes a display's key. No key
// holds '/', so outside input never changes the directory.
std::string DisplaySegmentKey(const char* display);

// The session part of the names from the value of WAYLAND_DISPLAY: the
// socket's name made a key as above, its end kept, since the end tells
// sockets apart, with "-wayland" after it. An absolute path into the runtime
// directory `runtimeDir` (nullptr when unset) names the same socket as its
// last part alone and gets its key; any other path is taken whole. A
// display's key ends in a digit, in "nodisplay" or in "-raw", so no display
// ever takes a Wayland session's key.
std::string WaylandSegmentKey(const char* waylandDisplay, const char* runtimeDir);

// The key of this process's session: from WAYLAND_DISPLAY when it is set and
// not empty (a Wayland session), else from DISPLAY.
std::string SessionSegmentKey(const char* waylandDisplay, const char* display,
                              const char* runtimeDir);

// An object's name: a file name in the user's runtime directory, or a POSIX
// shared memory name (leading '/', the user id in it) when there is none.
std::string SegmentObjectName(SegmentObject object, std::string_view key, bool inRuntimeDir,
                              uid_t uid);
