// Damage done to the shared counter's files while copies of busybar use them: the object cut
// short, removed or replaced, its installer lock removed, its reserved field overwritten. No
// copy dies; each copy that used what was damaged says so in one line and joins the object at
// its name again; every copy's bar rises while the user types; and every press counts once in
// the object the name leads to.
#include <fcntl.h>  // for open
#include <gtest/gtest.h>
#include <unistd.h>  // for truncate, unlink, pwrite

#include <cerrno>
#include <cstddef>  // for offsetof
#include <cstring>  // for strerror
#include <string>
#include <vector>

#include "counter_state.h"
#include "fault_support.h"

// Key press and release pairs typed to check the count: the one live hook counts 2 per pair.
constexpr uint32_t kPairs = 50;

enum class Damage {
    kTruncate,             // truncate -s 0 on the counter object
    kRemoveCounter,        // rm of the counter object alone
    kReplaceCounter,       // a fresh object of the right size moved over it
    kRemoveInstallerLock,  // rm of the installer lock alone
    kReservedField,        // a non-zero byte in the hook queue field, always 0
};

struct DamageCase {
    const char* name;
    Damage damage;
    int copiesBefore;      // copies running when the damage is done; the first holds the hook
    bool startAfter;       // another copy starts right after the damage
    bool holderEndsAfter;  // the copy holding the hook ends right after the damage
    // What the copies running at the damage say of it after the object's path, any of these
    // (which one depends on whether the copy started after it came first); none: nothing.
    std::vector<std::string> said;
};

static void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

static std::vector<std::string> QuickAt(int copy) {
    std::vector<std::string> arguments = QuickMeter(1);
    arguments.push_back("10x100-" + std::to_string(20 * copy) + "+0");
    return arguments;
}

// A new object of the right size, all zero and only ours, moved over `path`.
static bool ReplaceWithFreshObject(const std::string& path) {
    const std::string fresh = path + ".fresh";
    const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool sized = ftruncate(fd, sizeof(CounterState)) == 0;
    return close(fd) == 0 && sized && rename(fresh.c_str(), path.c_str()) == 0;
}

class DamageTest : public FaultTest, public ::testing::WithParamInterface<DamageCase> {
protected:
    bool Do(Damage damage) {
        const std::string counter = CounterObjectPath();
        switch (damage) {
            case Damage::kTruncate:
                return truncate(counter.c_str(), 0) == 0;
            case Damage::kRemoveCounter:
                return unlink(counter.c_str()) == 0;
            case Damage::kReplaceCounter:
                return ReplaceWithFreshObject(counter);
            case Damage::kRemoveInstallerLock:
                return unlink(InstallerLockPath().c_str()) == 0;
            case Damage::kReservedField: {
                const int fd = open(counter.c_str(), O_WRONLY | O_CLOEXEC);
                const char byte = 1;
                const bool written =
                    fd >= 0 && pwrite(fd, &byte, 1, offsetof(CounterState, hookQueue)) == 1;
                return fd >= 0 && close(fd) == 0 && written;
            }
        }
        return false;
    }

    // The path the line names for this damage.
    std::string DamagedPath(Damage damage) const {
        return damage == Damage::kRemoveInstallerLock ? InstallerLockPath() : CounterObjectPath();
    }
};

// Regressions: a truncated object killed every copy with SIGBUS at its next count or read; a
// removed one left a copy started after it reading an object nothing counted into; a removed
// installer lock let a copy started after it install a second hook, and every press counted
// twice; a damaged reserved field was passed to the take-over's hook call, which the platform
// refused, yet the hook was marked installed and nothing counted.
TEST_P(DamageTest, EveryCopyRisesAndEveryPressCountsOnce) {
    const DamageCase& c = GetParam();
    std::vector<BusybarSession> copies(static_cast<size_t>(c.copiesBefore) + 1);
    for (int i = 0; i < c.copiesBefore; ++i) {
        ASSERT_TRUE(StartBusybar(&copies[static_cast<size_t>(i)], QuickAt(i)));
        if (i == 0) {
            ASSERT_TRUE(WaitForHookFlag(true));
        }
    }
    TypePairs(kPairs);
    ASSERT_EQ(WaitForSteadyCount(2 * kPairs), 2 * kPairs);

    ASSERT_TRUE(Do(c.damage)) << std::strerror(errno);
    // The press that found a truncated object faulted in the hook.
    TypeSome();
    BusybarSession& later = copies.back();
    if (c.startAfter) {
        ASSERT_TRUE(StartBusybar(&later, QuickAt(c.copiesBefore)));
    }
    const size_t firstStaying = c.holderEndsAfter ? 1 : 0;
    if (c.holderEndsAfter) {
        const ChildEnd end = CloseBusybar(&copies.front());
        EXPECT_EQ(end.kind, ChildEnd::kExited) << DescribeEnd(end);
        EXPECT_EQ(end.code, kBusybarExitStatus) << DescribeEnd(end);
    }

    const std::string prefix = "busyhook: shared counter " + DamagedPath(c.damage) + " ";
    for (size_t i = firstStaying; !c.said.empty() && i < static_cast<size_t>(c.copiesBefore); ++i) {
        Child* process = copies[i].process;
        std::string line;
        ASSERT_TRUE(WaitForLine(process, Stream::kErr, "busyhook:", kBarTimeout, &line))
            << "copy " << i << " said nothing; " << DescribeEnd(WaitChild(process, Millis(0)))
            << ", stderr:\n"
            << LinesSoFar(*process, Stream::kErr);
        bool known = false;
        for (const std::string& what : c.said) {
            known = known || line == prefix + what + "; joined it again";
        }
        EXPECT_TRUE(known) << "copy " << i << ": " << line;
    }

    for (size_t i = firstStaying; i < copies.size(); ++i) {
        if (copies[i].process == nullptr) continue;
        std::vector<int> seen;
        EXPECT_TRUE(TypeUntilValue(copies[i], kQuickShape, kQuickShape.maxValue, &seen))
            << "copy " << i << " stayed at " << (seen.empty() ? -1 : seen.back());
    }
    const uint32_t before = WaitForSteadyCount(0);
    TypePairs(kPairs);
    EXPECT_EQ(WaitForSteadyCount(before + 2 * kPairs), before + 2 * kPairs)
        << "the object at the name does not count every press once";

    for (size_t i = firstStaying; i < copies.size(); ++i) {
        if (copies[i].process == nullptr) continue;
        const ChildEnd end = CloseBusybar(&copies[i]);
        EXPECT_EQ(end.kind, ChildEnd::kExited) << "copy " << i << " " << DescribeEnd(end);
        EXPECT_EQ(end.code, kBusybarExitStatus) << "copy " << i << " " << DescribeEnd(end);
        const std::string errors = LinesSoFar(*copies[i].process, Stream::kErr);
        size_t lines = 0;
        for (size_t at = errors.find("busyhook:"); at != std::string::npos;
             at = errors.find("busyhook:", at + 1)) {
            ++lines;
        }
        const bool sawDamage = !c.said.empty() && i < static_cast<size_t>(c.copiesBefore);
        EXPECT_EQ(lines, sawDamage ? 1u : 0u) << "copy " << i << ":\n" << errors;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fault, DamageTest,
    ::testing::Values(
        DamageCase{"CounterTruncated", Damage::kTruncate, 2, false, false, {"changed size"}},
        DamageCase{"CounterRemovedThenACopyStarts",
                   Damage::kRemoveCounter,
                   1,
                   true,
                   false,
                   {"was removed", "was replaced"}},
        DamageCase{"CounterReplaced", Damage::kReplaceCounter, 2, false, false, {"was replaced"}},
        DamageCase{"InstallerLockRemovedThenACopyStarts",
                   Damage::kRemoveInstallerLock,
                   1,
                   true,
                   false,
                   {"was removed", "was replaced"}},
        DamageCase{
            "ReservedFieldWrittenThenTheHolderEnds", Damage::kReservedField, 2, false, true, {}}),
    [](const ::testing::TestParamInfo<DamageCase>& param) { return param.param.name; });
