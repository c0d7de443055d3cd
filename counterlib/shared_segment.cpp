// Mapping the desktop's shared counter at load, zeroing it when this process
// is the first to load it, and unmapping it at unload; and this process's own
// mark in the count, which only grows.
//
// Every process that has the counter loaded holds a shared flock on it, which
// the kernel drops however the process ends. A loading process that gets the
// exclusive lock is alone and starts from zero. Deciding and zeroing happen
// under a second, exclusive setup lock, so two processes loading at once
// agree, and one that dies half-way leaves nothing behind.
#include "shared_segment.h"

#include <fcntl.h>     // for posix_fallocate
#include <sys/file.h>  // for flock
#include <sys/mman.h>  // for mmap
#include <sys/stat.h>  // for fstat
#include <unistd.h>    // for close, ftruncate

#include <atomic>
#include <cerrno>
#include <cstdio>   // for snprintf
#include <cstring>  // for strerror
#include <string>

#include "segment_object.h"

// What this process has of the shared counter. Constant-initialised, so the
// load routine never runs before it is set up.
struct Segment {
    std::atomic<CounterState*> counter;  // the shared counter, or privateCounter
    int counterFd;                       // holds the shared lock on the counter; -1 if none
    int installerFd;                     // the installer lock object; -1 if none
    bool installerHeld;                  // this process holds the installer lock
    uint32_t clearedAt;                  // the count at this process's last clear or at load
    char refusal[1024];                  // the diagnostic line when refused, else empty
};

static CounterState privateCounter;
static constinit Segment segment{&privateCounter, -1, -1, false, 0, {}};

static int Lock(int fd, int operation) {
    int result;
    do {
        result = flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

static void CloseIfOpen(int fd) {
    if (fd >= 0) close(fd);
}

static void Refuse(const std::string& path, const char* reason) {
    std::snprintf(segment.refusal, sizeof segment.refusal,
                  "busyhook: shared counter %s refused: %s; counting in this process only\n",
                  path.c_str(), reason);
}

// With the setup lock held: takes the shared lock on the counter, zeroing it
// first when no other process has it loaded. Returns why it failed, or nullptr.
static const char* JoinOrReset(int fd) {
    constexpr off_t size = sizeof(CounterState);
    if (Lock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (ftruncate(fd, 0) != 0 || ftruncate(fd, size) != 0) return std::strerror(errno);
        // The object's memory is taken now: on a full file system a page
        // first touched through the mapping would raise SIGBUS instead.
        if (const int error = posix_fallocate(fd, 0, size); error != 0) {
            // Left empty, so that nobody maps a page that has no memory.
            static_cast<void>(ftruncate(fd, 0));
            return std::strerror(error);
        }
    } else if (errno != EWOULDBLOCK) {
        return std::strerror(errno);
    }
    if (Lock(fd, LOCK_SH) != 0) return std::strerror(errno);
    // Mapping a shorter object would fault on access.
    struct stat info;
    if (fstat(fd, &info) != 0) return std::strerror(errno);
    if (info.st_size != size) return "of an unexpected size";
    return nullptr;
}

// Opens, locks and maps the three objects, or sets the refusal.
static void MapSegment(const SegmentPlace& place) {
    const char* reason = nullptr;
    SegmentObjectFile setup = OpenSegmentObject(place, SegmentObject::setupLock, 0, &reason);
    if (setup.fd < 0) {
        Refuse(setup.path, reason);
        return;
    }
    if (Lock(setup.fd, LOCK_EX) != 0) {
        Refuse(setup.path, std::strerror(errno));
        close(setup.fd);
        return;
    }
    SegmentObjectFile counter =
        OpenSegmentObject(place, SegmentObject::counter, sizeof(CounterState), &reason);
    SegmentObjectFile installer =
        counter.fd < 0 ? SegmentObjectFile{-1, {}}
                       : OpenSegmentObject(place, SegmentObject::installerLock, 0, &reason);
    if (counter.fd < 0 || installer.fd < 0) {
        Refuse(counter.fd < 0 ? counter.path : installer.path, reason);
    } else if ((reason = JoinOrReset(counter.fd)) != nullptr) {
        Refuse(counter.path, reason);
    } else {
        void* memory =
            mmap(nullptr, sizeof(CounterState), PROT_READ | PROT_WRITE, MAP_SHARED, counter.fd, 0);
        if (memory == MAP_FAILED) {
            Refuse(counter.path, std::strerror(errno));
        } else {
            segment.counterFd = counter.fd;
            segment.installerFd = installer.fd;
            auto* shared = static_cast<CounterState*>(memory);
            segment.clearedAt = shared->eventCount.load(std::memory_order_relaxed);
            segment.counter.store(shared, std::memory_order_release);
        }
    }
    if (segment.counterFd < 0) {
        CloseIfOpen(counter.fd);
        CloseIfOpen(installer.fd);
    }
    close(setup.fd);  // drops the setup lock
}

__attribute__((constructor)) static void LoadSegment() {
    SegmentPlace place = ChooseSegmentPlace();
    MapSegment(place);
    CloseIfOpen(place.runtimeDir);
}

__attribute__((destructor)) static void UnloadSegment() {
    CounterState* shared = segment.counter.exchange(&privateCounter, std::memory_order_acq_rel);
    if (shared != &privateCounter) munmap(shared, sizeof(CounterState));
    CloseIfOpen(segment.counterFd);
    CloseIfOpen(segment.installerFd);
    segment.counterFd = -1;
    segment.installerFd = -1;
    segment.installerHeld = false;
    segment.clearedAt = privateCounter.eventCount.load(std::memory_order_relaxed);
}

CounterState& Counter() { return *segment.counter.load(std::memory_order_acquire); }

const char* SegmentRefusal() { return segment.refusal[0] != '\0' ? segment.refusal : nullptr; }

uint32_t CountSinceClear() {
    return Counter().eventCount.load(std::memory_order_relaxed) - segment.clearedAt;
}

void ClearCountHere() { segment.clearedAt = Counter().eventCount.load(std::memory_order_relaxed); }

bool TakeInstallerLock() {
    if (segment.installerHeld) return true;
    // A private counter has no other process to share the hook with.
    const bool alone = segment.counterFd < 0;
    if (!alone && Lock(segment.installerFd, LOCK_EX | LOCK_NB) != 0) return false;
    segment.installerHeld = true;
    return true;
}

bool HoldsInstallerLock() { return segment.installerHeld; }

void DropInstallerLock() {
    if (!segment.installerHeld) return;
    if (segment.installerFd >= 0) Lock(segment.installerFd, LOCK_UN);
    segment.installerHeld = false;
}
