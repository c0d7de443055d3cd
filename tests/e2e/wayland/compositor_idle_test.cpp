// The hook's compositor sources on real compositors run headless (sway, mutter, kwin), through
// idle_probe: which source each compositor offers, and that a period with input reads non-zero and
// a period without reads zero, for keys typed into a native client and for pointer motion.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>  // for std::strtol
#include <functional>
#include <thread>  // for std::this_thread::sleep_for

#include "wayland_fixture.h"

using Clock = std::chrono::steady_clock;

constexpr Millis kReadyTimeout{15'000};
// The probe's period: the shortest the meter has.
constexpr int kPeriodMs = 1000;
constexpr Millis kPeriodLineTimeout{3 * kPeriodMs};
// How long input goes on: a few whole periods.
constexpr Millis kInputTime{3500};
// Pauses between pieces of input, shorter than the idle timeout.
constexpr Millis kInputPause{50};

// The probe on a compositor started by Fixture.
template <class Fixture>
class IdleProbeTest : public Fixture {
protected:
    // Starts the probe on a source and reads its first line: "open" or "absent".
    Child* StartProbe(const std::string& source, std::string* first) {
        Child* probe = this->SpawnClient({IDLE_PROBE_PATH, source, std::to_string(kPeriodMs)});
        if (probe == nullptr) return nullptr;
        if (!ReadLine(probe, Stream::kOut, first, kReadyTimeout)) {
            ADD_FAILURE() << "the probe said nothing; it "
                          << DescribeEnd(WaitChild(probe, Millis(0))) << ", stderr:\n"
                          << LinesSoFar(*probe, Stream::kErr);
            return nullptr;
        }
        return probe;
    }

    // Starts the probe on a source that must open, and sees a first period without input.
    Child* StartOpenProbe(const std::string& source) {
        std::string first;
        Child* probe = StartProbe(source, &first);
        if (probe == nullptr) return nullptr;
        EXPECT_EQ(first, "open");
        EXPECT_EQ(NextPeriodCount(probe), 0) << "no input was made yet";
        return probe;
    }

    // An absent source opens nothing and says nothing, so the hook goes on to the next one.
    void ExpectOffered(const std::string& source, bool offered) {
        std::string first;
        Child* probe = StartProbe(source, &first);
        ASSERT_NE(probe, nullptr);
        if (offered) {
            EXPECT_EQ(first, "open");
            EXPECT_EQ(NextPeriodCount(probe), 0) << "no input was made";
            return;
        }
        EXPECT_EQ(first, "absent");
        const ChildEnd end = WaitChild(probe, kReadyTimeout);
        EXPECT_EQ(end.kind, ChildEnd::kExited);
        EXPECT_EQ(end.code, 1);
        EXPECT_EQ(LinesSoFar(*probe, Stream::kErr), "");
    }

    // The count of the probe's next period; -1 if none came in time.
    static long NextPeriodCount(Child* probe, Millis timeout = kPeriodLineTimeout) {
        std::string line;
        if (!ReadLine(probe, Stream::kOut, &line, timeout)) return -1;
        const size_t colon = line.find(": ");
        return colon == std::string::npos ? -1 : std::strtol(line.c_str() + colon + 2, nullptr, 10);
    }

    // Makes input again and again for kInputTime, then expects every period that ended
    // meanwhile (but the first, which began before the input) to read non-zero, and two whole
    // periods after the one in which the input ended to read zero.
    static void ExpectCountedWhileActive(Child* probe, const std::function<bool()>& input) {
        const Clock::time_point end = Clock::now() + kInputTime;
        while (Clock::now() < end) {
            ASSERT_TRUE(input()) << "the input could not be made";
            std::this_thread::sleep_for(kInputPause);
        }
        std::vector<long> counts;
        for (long count; (count = NextPeriodCount(probe, Millis(20))) >= 0;) {
            counts.push_back(count);
        }
        ASSERT_GE(counts.size(), 3u);
        for (size_t i = 1; i < counts.size(); ++i) EXPECT_GT(counts[i], 0) << "period " << i;
        NextPeriodCount(probe);
        EXPECT_EQ(NextPeriodCount(probe), 0);
        EXPECT_EQ(NextPeriodCount(probe), 0);
    }
};

struct OfferedSource {
    const char* source;
    bool offered;
};

static void PrintTo(const OfferedSource& s, std::ostream* out) { *out << s.source; }

static std::string SourceTestName(const ::testing::TestParamInfo<OfferedSource>& param) {
    std::string name = param.param.source;
    std::erase(name, '-');
    return name;
}

using SwayIdleTest = IdleProbeTest<SwayTest>;
using MutterIdleTest = IdleProbeTest<MutterTest>;
using KwinIdleTest = IdleProbeTest<KwinTest>;

class SwayOffers : public SwayIdleTest, public ::testing::WithParamInterface<OfferedSource> {};
class MutterOffers : public MutterIdleTest, public ::testing::WithParamInterface<OfferedSource> {};
class KwinOffers : public KwinIdleTest, public ::testing::WithParamInterface<OfferedSource> {};

TEST_P(SwayOffers, SourceOpensOnlyWhereTheCompositorOffersIt) {
    ExpectOffered(GetParam().source, GetParam().offered);
}

TEST_P(MutterOffers, SourceOpensOnlyWhereTheCompositorOffersIt) {
    ExpectOffered(GetParam().source, GetParam().offered);
}

TEST_P(KwinOffers, SourceOpensOnlyWhereTheCompositorOffersIt) {
    ExpectOffered(GetParam().source, GetParam().offered);
}

// sway 1.7 offers KDE's idle protocol, not the newer one, and there is no GNOME on its bus.
INSTANTIATE_TEST_SUITE_P(Sources, SwayOffers,
                         ::testing::Values(OfferedSource{"ext-idle", false},
                                           OfferedSource{"kde-idle", true},
                                           OfferedSource{"gnome-idle", false}),
                         SourceTestName);

// mutter 43 offers neither Wayland idle protocol, only its idle monitor on the session bus.
INSTANTIATE_TEST_SUITE_P(Sources, MutterOffers,
                         ::testing::Values(OfferedSource{"ext-idle", false},
                                           OfferedSource{"kde-idle", false},
                                           OfferedSource{"gnome-idle", true}),
                         SourceTestName);

// kwin 5.27 offers both Wayland idle protocols; the newer comes first in the hook's order.
INSTANTIATE_TEST_SUITE_P(Sources, KwinOffers,
                         ::testing::Values(OfferedSource{"ext-idle", true},
                                           OfferedSource{"kde-idle", true},
                                           OfferedSource{"gnome-idle", false}),
                         SourceTestName);

TEST_F(SwayIdleTest, KeysTypedIntoANativeClientCountInEveryPeriod) {
    ASSERT_NE(StartTerminal(), nullptr);
    Child* probe = StartOpenProbe("kde-idle");
    ASSERT_NE(probe, nullptr);
    ExpectCountedWhileActive(probe, [&] { return TypeText(sway, "ab"); });
}

TEST_F(SwayIdleTest, PointerMotionCountsAsActivity) {
    Child* probe = StartOpenProbe("kde-idle");
    ASSERT_NE(probe, nullptr);
    int step = 0;
    ExpectCountedWhileActive(probe, [&] { return MovePointer(sway, 100 + ++step % 200, 100); });
}

TEST_F(MutterIdleTest, KeysCountInEveryPeriod) {
    Child* probe = StartOpenProbe("gnome-idle");
    ASSERT_NE(probe, nullptr);
    ExpectCountedWhileActive(probe, [&] { return RemoteDesktopKeys(mutter, 2); });
}

TEST_F(MutterIdleTest, PointerMotionCountsAsActivity) {
    Child* probe = StartOpenProbe("gnome-idle");
    ASSERT_NE(probe, nullptr);
    ExpectCountedWhileActive(probe, [&] { return RemoteDesktopMotion(mutter, 2); });
}

TEST_F(KwinIdleTest, KeysCountInEveryPeriod) {
    Child* probe = StartOpenProbe("ext-idle");
    ASSERT_NE(probe, nullptr);
    ExpectCountedWhileActive(probe, [&] { return FakeInputKeys(kwin, 2); });
}

TEST_F(KwinIdleTest, PointerMotionCountsAsActivity) {
    Child* probe = StartOpenProbe("ext-idle");
    ASSERT_NE(probe, nullptr);
    ExpectCountedWhileActive(probe, [&] { return FakeInputMotion(kwin, 2); });
}
