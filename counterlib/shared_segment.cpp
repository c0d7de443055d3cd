// Mapping the desktop's shared counter at load, zeroing it when this process
// is the first to load it, joining it again when it was removed, replaced or
// damaged while mapped, and unmapping it at unload; and this process's own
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
#include <sys/stat.h>  // for fstat, lstat
#include <unistd.h>    // for close, ftruncate

#include <atomic>
#include <cerrno>
#include <cstring>  // for strerror
#include <string>

#include "mapping_guard.h"
#include "object_line.h"
#include "segment_object.h"

// What this process has of the shared counter. Constant-initialised, so the
// load routine never runs before it is set up.
struct Segment {
    std::atomic<CounterState*> counter;  // the shared counter, or privateCounter
    int counterFd;                       // holds the shared lock on the counter; -1 if none
    int installerFd;                     // the installer lock object; -1 if none
    bool installerHeld;                  // this process holds the installer lock
    uint32_t clearedAt;                  // the count at this process's last clear or at load
    char refusal[kObjectLineSize];       // the diagnostic line when refused, else empty
    char rejoined[kObjectLineSize];      // the line of the last join after damage
};

// Where the objects in use are, to see each period whether their names still
// lead to them.
struct SegmentPaths {
    std::string counter;
    std::string installer;
};

static CounterState privateCounter;
static constinit Segment segment{&privateCounter, -1, -1, false, 0, {}, {}};

// Made at its first use, in the load routine, whatever the order in which
// this file's static objects are set up.
static SegmentPaths& Paths() {
    static SegmentPaths paths;
    return paths;
}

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

static bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

static void Refuse(const std::string& path, const char* reason) {
    FormatObjectLine(segment.refusal, path,
                     std::string("refused: ") + reason + "; counting in this process only");
}

// Why JoinOrReset found a counter that others hold cut short or grown: only
// something outside the library changes the size of a counter in use.
static constexpr const char* kDamagedInUse = "of an unexpected size";

// With the setup lock held: takes the shared lock on the counter, zeroing it
// first when no other process has it loaded. Returns why it failed, or nullptr.
static const char* JoinOrReset(int fd) {
    constexpr off_t kObjectSize = sizeof(CounterState);
    if (Lock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (ftruncate(fd, 0) != 0 || ftruncate(fd, kObjectSize) != 0) return std::strerror(errno);
        // The object's memory is taken now: on a full file system a page
        // first touched through the mapping would raise SIGBUS instead.
        if (const int error = posix_fallocate(fd, 0, kObjectSize); error != 0) {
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
    if (info.st_size != kObjectSize) return kDamagedInUse;
    return nullptr;
}

// With the setup lock held: opens the counter at its name and joins it. One
// that others hold but whose size was changed from outside is removed and
// made anew, so that every holder moves to the new one at its next period.
static SegmentObjectFile JoinCounter(const SegmentPlace& place, const char** reason) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        SegmentObjectFile counter =
            OpenSegmentObject(place, SegmentObject::counter, sizeof(CounterState), reason);
        if (counter.fd < 0) return counter;
        *reason = JoinOrReset(counter.fd);
        if (*reason == nullptr) return counter;
        struct stat damaged;
        const bool remade = *reason == kDamagedInUse && attempt == 0 &&
                            fstat(counter.fd, &damaged) == 0 &&
                            RemoveSegmentObject(place, SegmentObject::counter, damaged);
        close(counter.fd);
        counter.fd = -1;
        if (!remade) return counter;
    }
    return SegmentObjectFile{-1, {}};
}

// What this process has counted since its last clear, as far as the counter
// it has mapped can still tell: nothing when its memory is gone.
static uint32_t CountedSinceClear() {
    CounterState* current = segment.counter.load(std::memory_order_acquire);
    if (current != &privateCounter) {
        struct stat info;
        if (GuardedMappingLost() || fstat(segment.counterFd, &info) != 0 ||
            info.st_size < static_cast<off_t>(sizeof(CounterState))) {
            return 0;
        }
    }
    return current->eventCount.load(std::memory_order_relaxed) - segment.clearedAt;
}

// Counts in `next` (a mapping, or privateCounter) from now on, keeping what
// this process counted since its last clear, and lets the old mapping go.
static void SwitchCounter(CounterState* next, int fd) {
    const uint32_t pending = CountedSinceClear();
    CounterState* previous = segment.counter.load(std::memory_order_acquire);
    segment.clearedAt = next->eventCount.load(std::memory_order_relaxed) - pending;
    GuardMapping(next != &privateCounter ? next : nullptr, sizeof(CounterState));
    segment.counter.store(next, std::memory_order_release);
    if (previous != &privateCounter) munmap(previous, sizeof(CounterState));
    CloseIfOpen(segment.counterFd);
    segment.counterFd = fd;
}

// With the setup lock held: maps the counter at its name in place of the one
// in use. Returns why it failed, or nullptr.
static const char* MapCounter(const SegmentPlace& place, std::string* path) {
    const char* reason = nullptr;
    SegmentObjectFile counter = JoinCounter(place, &reason);
    if (!counter.path.empty()) *path = counter.path;
    if (counter.fd < 0) return reason;
    void* memory =
        mmap(nullptr, sizeof(CounterState), PROT_READ | PROT_WRITE, MAP_SHARED, counter.fd, 0);
    if (memory == MAP_FAILED) {
        reason = std::strerror(errno);
        close(counter.fd);
        return reason;
    }
    SwitchCounter(static_cast<CounterState*>(memory), counter.fd);
    Paths().counter = counter.path;
    return nullptr;
}

// With the setup lock held: opens the installer lock at its name in place of
// the one in use. A holder of the old lock holds the new one unless another
// process took it first. Returns why it failed, or nullptr.
static const char* OpenInstaller(const SegmentPlace& place, std::string* path) {
    const char* reason = nullptr;
    SegmentObjectFile installer =
        OpenSegmentObject(place, SegmentObject::installerLock, 0, &reason);
    *path = installer.path;
    if (installer.fd < 0) return reason;
    const bool held = segment.installerHeld && Lock(installer.fd, LOCK_EX | LOCK_NB) == 0;
    CloseIfOpen(segment.installerFd);
    segment.installerFd = installer.fd;
    segment.installerHeld = held;
    Paths().installer = installer.path;
    return nullptr;
}

// With the setup lock held: the counter in use, when its size was changed and
// its name still leads to it, is removed, so that it is made anew.
static void RemoveDamagedCounter(const SegmentPlace& place) {
    struct stat mapped;
    if (fstat(segment.counterFd, &mapped) != 0) return;
    if (GuardedMappingLost() || mapped.st_size != static_cast<off_t>(sizeof(CounterState))) {
        RemoveSegmentObject(place, SegmentObject::counter, mapped);
    }
}

// Counts in this process alone from now on; a holder of the hook keeps it.
static void CountPrivately() {
    SwitchCounter(&privateCounter, -1);
    CloseIfOpen(segment.installerFd);
    segment.installerFd = -1;
}

// Takes the setup lock, or sets the refusal; the lock's descriptor or -1.
static int TakeSetupLock(const SegmentPlace& place) {
    const char* reason = nullptr;
    SegmentObjectFile setup = OpenSegmentObject(place, SegmentObject::setupLock, 0, &reason);
    if (setup.fd < 0) {
        Refuse(setup.path, reason);
        return -1;
    }
    if (Lock(setup.fd, LOCK_EX) != 0) {
        Refuse(setup.path, std::strerror(errno));
        close(setup.fd);
        return -1;
    }
    return setup.fd;
}

// Opens, locks and maps the three objects, or sets the refusal.
static void MapSegment(const SegmentPlace& place) {
    const int setup = TakeSetupLock(place);
    if (setup < 0) return;
    std::string path;
    const char* reason = MapCounter(place, &path);
    if (reason == nullptr) reason = OpenInstaller(place, &path);
    if (reason != nullptr) {
        Refuse(path, reason);
        CountPrivately();
    }
    close(setup);  // drops the setup lock
}

// What happened to the counter in use, or nullptr when it is whole at its name.
static const char* CounterDamage() {
    struct stat mapped, named;
    if (GuardedMappingLost() || fstat(segment.counterFd, &mapped) != 0 ||
        mapped.st_size != static_cast<off_t>(sizeof(CounterState))) {
        return "changed size";
    }
    // A name that cannot be looked at (a path too long, say) tells nothing.
    if (lstat(Paths().counter.c_str(), &named) != 0) {
        return errno == ENOENT ? "was removed" : nullptr;
    }
    return SameFile(mapped, named) ? nullptr : "was replaced";
}

// What happened to the installer lock in use, or nullptr when it is at its name.
static const char* InstallerDamage() {
    struct stat opened, named;
    if (fstat(segment.installerFd, &opened) != 0) return nullptr;
    if (lstat(Paths().installer.c_str(), &named) != 0) {
        return errno == ENOENT ? "was removed" : nullptr;
    }
    return SameFile(opened, named) ? nullptr : "was replaced";
}

__attribute__((constructor)) static void LoadSegment() {
    SegmentPlace place = ChooseSegmentPlace();
    MapSegment(place);
    CloseIfOpen(place.runtimeDir);
}

__attribute__((destructor)) static void UnloadSegment() {
    DropMappingGuard();
    CounterState* shared = segment.counter.exchange(&privateCounter, std::memory_order_acq_rel);
    if (shared != &privateCounter) munmap(shared, sizeof(CounterState));
    CloseIfOpen(segment.counterFd);
    CloseIfOpen(segment.installerFd);
    segment.counterFd = -1;
    segment.installerFd = -1;
    segment.installerHeld = false;
    segment.clearedAt = privateCounter.eventCount.load(std::memory_order_relaxed);
}

CounterState& SegmentCounter() { return *segment.counter.load(std::memory_order_acquire); }

const char* SegmentRefusal() { return segment.refusal[0] != '\0' ? segment.refusal : nullptr; }

const char* RejoinSegmentIfDamaged() {
    if (segment.counterFd < 0) return nullptr;  // counting alone: nothing shared to lose
    const char* counterDamage = CounterDamage();
    const char* installerDamage = counterDamage == nullptr ? InstallerDamage() : nullptr;
    if (counterDamage == nullptr && installerDamage == nullptr) return nullptr;
    const std::string damagedPath = counterDamage != nullptr ? Paths().counter : Paths().installer;

    SegmentPlace place = ChooseSegmentPlace();
    const int setup = TakeSetupLock(place);
    std::string path;
    const char* reason = setup < 0 ? "" : nullptr;
    // Under the lock, the names are followed again: another process may have
    // made the counter anew since the look above.
    if (reason == nullptr && CounterDamage() != nullptr) {
        RemoveDamagedCounter(place);
        reason = MapCounter(place, &path);
    }
    if (reason == nullptr && InstallerDamage() != nullptr) reason = OpenInstaller(place, &path);
    if (reason != nullptr && setup >= 0) Refuse(path, reason);
    CloseIfOpen(setup);
    CloseIfOpen(place.runtimeDir);
    if (reason != nullptr) {
        CountPrivately();
        return segment.refusal;
    }
    FormatObjectLine(segment.rejoined, damagedPath,
                     std::string(counterDamage != nullptr ? counterDamage : installerDamage) +
                         "; joined it again");
    return segment.rejoined;
}

uint32_t SegmentCountSinceClear() {
    return SegmentCounter().eventCount.load(std::memory_order_relaxed) - segment.clearedAt;
}

void ClearSegmentCountHere() {
    segment.clearedAt = SegmentCounter().eventCount.load(std::memory_order_relaxed);
}

bool TakeSegmentInstallerLock() {
    if (segment.installerHeld) return true;
    // A private counter has no other process to share the hook with.
    const bool alone = segment.counterFd < 0;
    if (!alone && Lock(segment.installerFd, LOCK_EX | LOCK_NB) != 0) return false;
    segment.installerHeld = true;
    return true;
}

bool HoldsSegmentInstallerLock() { return segment.installerHeld; }

void DropSegmentInstallerLock() {
    if (!segment.installerHeld) return;
    if (segment.installerFd >= 0) Lock(segment.installerFd, LOCK_UN);
    segment.installerHeld = false;
}
