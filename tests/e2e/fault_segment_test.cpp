// A shared counter object that is not what the library made: a symbolic link, another user's
// file, one of the wrong size or open to others. The library refuses it with one diagnostic
// line, leaves it exactly as it was, and the meter counts the input in its own process. And a
// full file system, where the counter cannot get its memory, is refused the same way. The line
// stays whole however long the runtime directory's path.
#include <fcntl.h>  // for open
#include <gtest/gtest.h>
#include <sys/stat.h>  // for lstat, fchmod
#include <unistd.h>    // for chown, symlink, readlink, geteuid

#include <algorithm>  // for std::min
#include <cerrno>
#include <cstring>  // for strerror
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fault_support.h"
#include "xtest_input.h"

// An owner the objects are given away to; any uid but ours does.
constexpr uid_t kOtherUid = 4242;
constexpr gid_t kOtherGid = 4242;

enum class Tamper { kSymbolicLink, kOtherOwner, kSize, kOpenToOthers };

struct BadObject {
    const char* name;
    bool installerLock;  // the installer lock object rather than the counter itself
    Tamper tamper;
    off_t size;          // bytes in the object (or in the file a link points to)
    const char* reason;  // as the diagnostic line gives it
};

static void PrintTo(const BadObject& bad, std::ostream* out) { *out << bad.name; }

// What the test can see of a file: its status without following a link, the link's target and
// the bytes of whatever the path leads to.
struct FileSnapshot {
    struct stat info = {};
    std::string linkTarget;
    std::string bytes;
};

static bool TakeSnapshot(const std::string& path, FileSnapshot* snapshot) {
    if (lstat(path.c_str(), &snapshot->info) != 0) return false;
    if (S_ISLNK(snapshot->info.st_mode)) {
        char target[4096];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length < 0) return false;
        snapshot->linkTarget.assign(target, static_cast<size_t>(length));
    }
    std::ifstream file(path, std::ios::binary);
    snapshot->bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

static void ExpectUnchanged(const FileSnapshot& before, const FileSnapshot& after) {
    EXPECT_EQ(after.info.st_mode, before.info.st_mode);
    EXPECT_EQ(after.info.st_uid, before.info.st_uid);
    EXPECT_EQ(after.info.st_size, before.info.st_size);
    EXPECT_EQ(after.linkTarget, before.linkTarget);
    EXPECT_EQ(after.bytes, before.bytes) << "the contents were changed";
}

// Writes `size` bytes of a pattern no library would write (all 0xA5) with the given mode.
static bool WritePattern(const std::string& path, off_t size, mode_t mode) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    const std::string bytes(static_cast<size_t>(size), '\xA5');
    const bool written =
        write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
        fchmod(fd, mode) == 0;  // past the umask
    return close(fd) == 0 && written;
}

class BadObjectTest : public FaultTest, public ::testing::WithParamInterface<BadObject> {
protected:
    // Puts the bad object in place before any busybar runs; the file it leaves to compare with
    // afterwards goes to *watched.
    void MakeBadObject(const BadObject& bad, const std::string& path, std::string* watched) {
        *watched = path;
        const mode_t mode = bad.tamper == Tamper::kOpenToOthers ? 0644 : 0600;
        if (bad.tamper != Tamper::kSymbolicLink) {
            ASSERT_TRUE(WritePattern(path, bad.size, mode)) << std::strerror(errno);
        }
        if (bad.tamper == Tamper::kOtherOwner) {
            ASSERT_EQ(chown(path.c_str(), kOtherUid, kOtherGid), 0) << std::strerror(errno);
        }
        if (bad.tamper == Tamper::kSymbolicLink) {
            // A file of ours the link points to, which must come through untouched.
            *watched = tempDir + "/decoy";
            ASSERT_TRUE(WritePattern(*watched, bad.size, mode)) << std::strerror(errno);
            ASSERT_EQ(symlink(watched->c_str(), path.c_str()), 0) << std::strerror(errno);
        }
    }
};

// Regression: the line said "counting in this process only", yet the meter only fell.
TEST_P(BadObjectTest, RefusedWithOneLineAndCountedInTheProcess) {
    const BadObject& bad = GetParam();
    if (bad.tamper == Tamper::kOtherOwner && geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    const std::string path = bad.installerLock ? InstallerLockPath() : CounterObjectPath();
    std::string watched;
    ASSERT_NO_FATAL_FAILURE(MakeBadObject(bad, path, &watched));
    FileSnapshot objectBefore, watchedBefore;
    ASSERT_TRUE(TakeSnapshot(path, &objectBefore));
    ASSERT_TRUE(TakeSnapshot(watched, &watchedBefore));

    BusybarSession bar;
    ASSERT_TRUE(StartBusybar(&bar, QuickMeter(1)));
    std::string line;
    ASSERT_TRUE(WaitForLine(bar.process, Stream::kErr, "busyhook:", kBusybarTimeout, &line))
        << LinesSoFar(*bar.process, Stream::kErr);
    EXPECT_EQ(line, "busyhook: shared counter " + path + " refused: " + bad.reason +
                        "; counting in this process only");

    std::vector<int> seen;
    EXPECT_TRUE(TypeUntilValue(bar, kQuickShape, kQuickShape.maxValue, &seen))
        << "typing did not raise the meter; last value " << (seen.empty() ? -1 : seen.back());

    const ChildEnd end = CloseBusybar(&bar);
    EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
    EXPECT_EQ(end.code, kBusybarExitStatus) << DescribeEnd(end);
    const std::string errors = LinesSoFar(*bar.process, Stream::kErr);
    size_t refusals = 0;
    for (size_t at = errors.find("busyhook:"); at != std::string::npos;
         at = errors.find("busyhook:", at + 1)) {
        ++refusals;
    }
    EXPECT_EQ(refusals, 1u) << errors;

    FileSnapshot objectAfter, watchedAfter;
    ASSERT_TRUE(TakeSnapshot(path, &objectAfter));
    ASSERT_TRUE(TakeSnapshot(watched, &watchedAfter));
    ExpectUnchanged(objectBefore, objectAfter);
    ExpectUnchanged(watchedBefore, watchedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Fault, BadObjectTest,
    ::testing::Values(
        BadObject{"CounterIsASymbolicLink", false, Tamper::kSymbolicLink, 32, "a symbolic link"},
        BadObject{"InstallerLockIsASymbolicLink", true, Tamper::kSymbolicLink, 32,
                  "a symbolic link"},
        BadObject{"CounterOfAnotherUser", false, Tamper::kOtherOwner, 32, "owned by another user"},
        BadObject{"CounterTooShortToMap", false, Tamper::kSize, 8, "of an unexpected size"},
        BadObject{"CounterTooLong", false, Tamper::kSize, 4096, "of an unexpected size"},
        BadObject{"CounterOpenToOthers", false, Tamper::kOpenToOthers, 32,
                  "accessible to group or others"}),
    [](const ::testing::TestParamInfo<BadObject>& param) { return param.param.name; });

// Where the counter goes when its file system is full.
struct FullPlace {
    const char* name;
    bool runtimeDir;  // XDG_RUNTIME_DIR on the full file system; else /dev/shm, with it unset
};

static void PrintTo(const FullPlace& place, std::ostream* out) { *out << place.name; }

class FullFileSystemTest : public FaultTest, public ::testing::WithParamInterface<FullPlace> {};

// Regression: on a full file system the first touch of the counter's mapping raised SIGBUS, and
// busybar ended at start with status 135. Anyone can fill /dev/shm.
TEST_P(FullFileSystemTest, CounterIsRefusedWithOneLineAndInputCounted) {
    const FullPlace& place = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    // A private mount namespace with a 16 KiB tmpfs, filled up, where the counter goes.
    const std::string mountPoint = place.runtimeDir ? tempDir + "/full" : "/dev/shm";
    if (place.runtimeDir) {
        ASSERT_EQ(mkdir(mountPoint.c_str(), 0700), 0) << std::strerror(errno);
    }
    const std::string script =
        "mount -t tmpfs -o size=16k,mode=0700 busybar-full \"$1\" || exit 97; "
        "cat /dev/zero > \"$1\"/filler 2>/dev/null; shift; exec \"$@\"";
    SpawnOptions options;
    options.argv = {"unshare", "--mount", "--propagation", "private",    "sh", "-c",
                    script,    "sh",      mountPoint,      BusybarPath()};
    for (const std::string& argument : QuickMeter(1)) options.argv.push_back(argument);
    options.env = {place.runtimeDir ? "XDG_RUNTIME_DIR=" + mountPoint : "XDG_RUNTIME_DIR="};
    Child* busybar = Spawn(options);
    ASSERT_NE(busybar, nullptr);
    std::string line;
    ASSERT_TRUE(WaitForLine(busybar, Stream::kErr, "busyhook:", kBusybarTimeout, &line))
        << LinesSoFar(*busybar, Stream::kErr) << DescribeEnd(WaitChild(busybar, Millis(0)));
    const std::string displayNumber = server.name.substr(1);
    const std::string counter =
        place.runtimeDir ? mountPoint + "/busyhook-" + displayNumber
                         : "/dev/shm/busyhook-" + std::to_string(getuid()) + "-" + displayNumber;
    EXPECT_EQ(line, "busyhook: shared counter " + counter +
                        " refused: No space left on device; counting in this process only");

    BusybarSession bar;
    bar.process = busybar;
    bar.window = WaitForMappedWindow(&display, "busybar", "busybar", kBusybarTimeout);
    ASSERT_NE(bar.window, 0u);
    ASSERT_TRUE(FocusTarget());
    EXPECT_TRUE(TypeUntilValue(bar, kQuickShape, kQuickShape.maxValue));
    const ChildEnd end = CloseBusybar(&bar);
    EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
    EXPECT_EQ(end.code, kBusybarExitStatus) << DescribeEnd(end);
}

INSTANTIATE_TEST_SUITE_P(Fault, FullFileSystemTest,
                         ::testing::Values(FullPlace{"RuntimeDir", true},
                                           FullPlace{"DevShm", false}),
                         [](const ::testing::TestParamInfo<FullPlace>& param) {
                             return param.param.name;
                         });

// The refusal line of a counter open to others, before and after its path.
constexpr std::string_view kLinePrefix = "busyhook: shared counter ";
constexpr std::string_view kRefusalEnd =
    " refused: accessible to group or others; counting in this process only";
// Longest line the library writes, newline included, and the longest path it shows whole.
constexpr size_t kLongestLine = 1023;
constexpr size_t kLongestWholePath = kLongestLine - 1 - kLinePrefix.size() - kRefusalEnd.size();

// A runtime directory with a long path, where the counter is refused.
struct LongPlace {
    const char* name;
    size_t pathBytes;  // the counter's path, in bytes
    const char* part;  // what the directories' names are made of
};

static void PrintTo(const LongPlace& place, std::ostream* out) { *out << place.name; }

// Whether `text` is whole UTF-8: no character cut in two.
static bool IsWholeUtf8(std::string_view text) {
    size_t following = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) == 0x80) {
            if (following == 0) return false;
            --following;
            continue;
        }
        if (following != 0) return false;
        following = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    }
    return following == 0;
}

class LongPathTest : public FaultTest, public ::testing::WithParamInterface<LongPlace> {
protected:
    // Makes directories (mode 0700) under the test's directory until the path is `length` bytes
    // long, each name at most 200 bytes of `part` repeated (or near it); the path made.
    std::string MakeDirectoryOfLength(size_t length, std::string_view part) {
        std::string path = tempDir + "/r";
        EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << std::strerror(errno);
        while (path.size() + 1 < length) {
            const size_t wanted = std::min<size_t>(200, length - path.size() - 1);
            std::string name;
            while (name.size() + part.size() <= wanted) name += part;
            name.resize(wanted, 'd');
            path += "/" + name;
            EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path.size() << ": " << std::strerror(errno);
        }
        return path;
    }
};

// Regression: with a runtime directory about 1,000 bytes long, the refusal line was cut at 1,023
// bytes: the reason, "counting in this process only" and the newline were lost, and the next
// line was glued to it.
TEST_P(LongPathTest, RefusalLineKeepsItsReasonAndItsEnd) {
    const LongPlace& place = GetParam();
    const std::string objectName = "/busyhook-" + server.name.substr(1);
    runtimeDir = MakeDirectoryOfLength(place.pathBytes - objectName.size(), place.part);
    const std::string path = runtimeDir + objectName;
    ASSERT_EQ(path.size(), place.pathBytes);
    ASSERT_TRUE(WritePattern(path, 32, 0644)) << std::strerror(errno);

    BusybarSession bar;
    ASSERT_TRUE(StartBusybar(&bar, QuickMeter(1)));
    std::string line;
    ASSERT_TRUE(WaitForLine(bar.process, Stream::kErr, "busyhook:", kBusybarTimeout, &line))
        << LinesSoFar(*bar.process, Stream::kErr);
    EXPECT_LE(line.size() + 1, kLongestLine) << line;
    ASSERT_TRUE(line.starts_with(kLinePrefix)) << line;
    ASSERT_TRUE(line.ends_with(kRefusalEnd)) << line;
    EXPECT_TRUE(IsWholeUtf8(line)) << line;
    const std::string shown =
        line.substr(kLinePrefix.size(), line.size() - kLinePrefix.size() - kRefusalEnd.size());
    if (path.size() <= kLongestWholePath) {
        EXPECT_EQ(shown, path);
    } else {
        // The path's start and its end, with "..." for what was left out.
        const size_t leftOut = shown.find("...");
        ASSERT_NE(leftOut, std::string::npos) << shown;
        EXPECT_TRUE(path.starts_with(shown.substr(0, leftOut))) << shown;
        EXPECT_TRUE(path.ends_with(shown.substr(leftOut + 3))) << shown;
        EXPECT_TRUE(shown.ends_with(objectName)) << shown;
    }
    // Counted in the process, as the line says.
    EXPECT_TRUE(TypeUntilValue(bar, kQuickShape, kQuickShape.maxValue));
    const ChildEnd end = CloseBusybar(&bar);
    EXPECT_EQ(end.code, kBusybarExitStatus) << DescribeEnd(end);
}

INSTANTIATE_TEST_SUITE_P(
    Fault, LongPathTest,
    ::testing::Values(LongPlace{"Short", 60, "run"},
                      LongPlace{"FillsTheLine", kLongestWholePath, "run"},
                      LongPlace{"OneByteTooLong", kLongestWholePath + 1, "run"},
                      LongPlace{"AThousandBytes", 1000, "run"},
                      LongPlace{"NearTheLongestPath", 4000, "run"},
                      LongPlace{"TwoByteCharacters", 1500, "\xc3\xa9"}),
    [](const ::testing::TestParamInfo<LongPlace>& param) { return param.param.name; });
