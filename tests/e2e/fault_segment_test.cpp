// A shared counter object that is not what the library made: a symbolic link, another user's
// file, one of the wrong size or open to others. The library refuses it with one diagnostic
// line, leaves it exactly as it was, and the meter runs on without a hook: it only falls.
#include <fcntl.h>  // for open
#include <gtest/gtest.h>
#include <sys/stat.h>  // for lstat, fchmod
#include <unistd.h>    // for chown, symlink, readlink, geteuid

#include <cerrno>
#include <cstring>  // for strerror
#include <fstream>
#include <iterator>
#include <string>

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

TEST_P(BadObjectTest, RefusedWithOneLineAndTheMeterOnlyFalls) {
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

    // The arrow keys still raise the meter; typing, with no hook to count it, cannot keep it up.
    ASSERT_TRUE(FocusWindow(&display, bar.window));
    bool pressed = true;
    auto pressUp = [&] { pressed = pressed && TapKeyNamed(&display, "Up"); };
    ASSERT_TRUE(WaitForValue(bar, kQuickShape, kQuickShape.maxValue, nullptr, pressUp));
    ASSERT_TRUE(pressed);
    ASSERT_TRUE(FocusTarget());
    std::vector<int> seen;
    EXPECT_TRUE(TypeUntilValue(bar, kQuickShape, 0, &seen))
        << "typing kept the meter up; last value " << (seen.empty() ? -1 : seen.back());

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
