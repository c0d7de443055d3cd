// Finding, creating and checking the shared objects of one session's counter.
#include "segment_object.h"

#include <fcntl.h>     // for open, openat and their flags
#include <sys/mman.h>  // for shm_open
#include <sys/stat.h>  // for fstat
#include <unistd.h>    // for close, getuid

#include <cerrno>
#include <cstdlib>  // for getenv
#include <cstring>  // for strerror
#include <string>

// Where POSIX shared memory objects show up as files.
static constexpr const char* kShmDir = "/dev/shm";

static constexpr int kOpenFlags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC;

static int OpenPrivateDirectory(const char* path) {
    if (path == nullptr || path[0] != '/') return -1;
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 0777) != 0700) {
        close(fd);
        return -1;
    }
    return fd;
}

static const char* CheckObject(int fd, off_t size) {
    struct stat info;
    if (fstat(fd, &info) != 0) return std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    if (info.st_uid != getuid()) return "owned by another user";
    if ((info.st_mode & 077) != 0) return "accessible to group or others";
    if (info.st_size != 0 && info.st_size != size) return "of an unexpected size";
    // The umask may have taken bits from the mode it was created with.
    if ((info.st_mode & 0777) != 0600) static_cast<void>(fchmod(fd, 0600));
    return nullptr;
}

// Gives an object of this user that nobody else may use, but whose owner may
// not read or write it either (made under a strict umask), the mode 0600.
// Looked at through a descriptor that opens nothing, so a link is not followed.
static bool RepairOwnObject(const SegmentPlace& place, const std::string& name) {
    const bool inRuntimeDir = place.runtimeDir >= 0;
    const std::string path = inRuntimeDir ? name : kShmDir + name;
    const int fd = openat(inRuntimeDir ? place.runtimeDir : AT_FDCWD, path.c_str(),
                          O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    // A descriptor opened with O_PATH takes no fchmod; its /proc name does.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const bool repaired = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                          info.st_uid == getuid() && (info.st_mode & 077) == 0 &&
                          chmod(self.c_str(), 0600) == 0;
    close(fd);
    return repaired;
}

static int OpenObject(const SegmentPlace& place, const std::string& name) {
    return place.runtimeDir >= 0 ? openat(place.runtimeDir, name.c_str(), kOpenFlags, 0600)
                                 : shm_open(name.c_str(), kOpenFlags, 0600);
}

SegmentPlace ChooseSegmentPlace() {
    const char* runtimePath = std::getenv("XDG_RUNTIME_DIR");
    SegmentPlace place{
        OpenPrivateDirectory(runtimePath), kShmDir,
        SessionSegmentKey(std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"), runtimePath)};
    if (place.runtimeDir >= 0) place.dirPath = runtimePath;
    return place;
}

SegmentObjectFile OpenSegmentObject(const SegmentPlace& place, SegmentObject object, off_t size,
                                    const char** reason) {
    bool inRuntimeDir = place.runtimeDir >= 0;
    std::string name = SegmentObjectName(object, place.key, inRuntimeDir, getuid());
    SegmentObjectFile file{-1, place.dirPath + (inRuntimeDir ? "/" : "") + name};
    int fd = OpenObject(place, name);
    if (fd < 0 && errno == EACCES && RepairOwnObject(place, name)) fd = OpenObject(place, name);
    if (fd < 0) {
        *reason = errno == ELOOP ? "a symbolic link" : std::strerror(errno);
        return file;
    }
    *reason = CheckObject(fd, size);
    if (*reason != nullptr) {
        close(fd);
        return file;
    }
    file.fd = fd;
    return file;
}

bool RemoveSegmentObject(const SegmentPlace& place, SegmentObject object,
                         const struct stat& identity) {
    const bool inRuntimeDir = place.runtimeDir >= 0;
    const std::string name = SegmentObjectName(object, place.key, inRuntimeDir, getuid());
    const int dir = inRuntimeDir ? place.runtimeDir : AT_FDCWD;
    const std::string path = inRuntimeDir ? name : kShmDir + name;
    struct stat info;
    if (fstatat(dir, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        info.st_dev != identity.st_dev || info.st_ino != identity.st_ino) {
        return false;
    }
    return inRuntimeDir ? unlinkat(dir, path.c_str(), 0) == 0 : shm_unlink(name.c_str()) == 0;
}
