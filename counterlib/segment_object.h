// Finding, creating and checking the shared objects of one desktop's counter.
#pragma once

#include <sys/stat.h>   // for struct stat
#include <sys/types.h>  // for off_t

#include <string>  // for the names and paths

#include "segment_name.h"

// Where a desktop's objects live.
struct SegmentPlace {
    int runtimeDir;       // the user's runtime directory, open; -1 for POSIX shared memory
    std::string dirPath;  // that directory's path, for messages
    std::string key;      // the session part of the names
};

// One opened object.
struct SegmentObjectFile {
    int fd;            // -1 when refused
    std::string path;  // where it is, for messages
};

// The runtime directory named by XDG_RUNTIME_DIR when it is an absolute path
// to a directory of this user with mode 0700, else POSIX shared memory; the
// key comes from WAYLAND_DISPLAY on a Wayland session, else from DISPLAY.
SegmentPlace ChooseSegmentPlace();

// Opens one object for reading and writing, creating it with mode 0600, and
// checks that it is a regular file of this user that nobody else may use,
// of size 0 or `size`. Its mode is 0600 afterwards whatever the umask: such a
// file of ours with too few bits for us is repaired, not refused. When it is
// refused, fd is -1 and `reason` says why.
SegmentObjectFile OpenSegmentObject(const SegmentPlace& place, SegmentObject object, off_t size,
                                    const char** reason);

// Removes the object at its name when the name still leads to the file
// `identity` describes (one of this process's own, found damaged); false when
// it leads elsewhere or cannot be removed.
bool RemoveSegmentObject(const SegmentPlace& place, SegmentObject object,
                         const struct stat& identity);
