// The hook's compositor sources on a real compositor run headless, through idle_probe: which
// source a compositor offers, and that a period with input reads non-zero and a period without
// reads zero, for keys typed into a native client and for pointer motion.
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

class CompositorIdleTest : public SwayTest {
protected:
    // Starts the probe on a source and reads its first line: "open" or "absent".
    Child* StartProbe(const std::string& source, std::string* first) {
        Child* probe = SpawnClient({IDLE_PROBE_PATH, source, std::to_string(kPeriodMs)});
        if (probe == nullptr) return nullptr;
        if (!ReadLine(probe, Stream::kOut, first, kReadyTimeout)) {
            ADD_FAILURE() << "the probe said nothing; it "
                          << DescribeEnd(WaitChild(probe, Millis(0))) << ", stderr:\n"
                          << LinesSoFar(*probe, Stream::kErr);
            return nullptr;
        }
        return probe;
    }

    // The count of the probe's next period; -1 if none came in time.
    static long NextPeriodCount(Child* probe, Millis timeout = kPeriodLineTimeout) {
        std::string line;
        if (!ReadLine(probe, Stream::kOut, &line, timeout)) return -1;
        const size_t colon = line.find(": ");
        return colon == std::string::npos ? -1 : std::strtol(line.c_str() + colon + 2, nullptr, 10);
    }

    // Runs `input` again and again for kInputTime; the counts of the periods that ended
    // meanwhile, but the first, which began before the input.
    static std::vector<long> CountsDuring(Child* probe, const std::function<bool()>& input) {
        const Clock::time_point end = Clock::now() + kInputTime;
        while (Clock::now() < end) {
            if (!input()) {
                ADD_FAILURE() << "the input could not be injected";
                break;
            }
        }
        std::vector<long> counts;
        for (long count; (count = NextPeriodCount(probe, Millis(20))) >= 0;)
            counts.push_back(count);
        if (!counts.empty()) counts.erase(counts.begin());
        return counts;
    }

    // Two whole periods without input after the one in which the input ended read zero.
    static void ExpectQuietAfter(Child* probe) {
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

class SwayOffers : public CompositorIdleTest,
                   public ::testing::WithParamInterface<OfferedSource> {};

// An absent source opens nothing and says nothing, so the hook goes on to the next one.
TEST_P(SwayOffers, SourceOpensOnlyWhereTheCompositorOffersIt) {
    std::string first;
    Child* probe = StartProbe(GetParam().source, &first);
    ASSERT_NE(probe, nullptr);
    if (GetParam().offered) {
        EXPECT_EQ(first, "open");
        EXPECT_EQ(NextPeriodCount(probe), 0) << "no input was made";
    } else {
        EXPECT_EQ(first, "absent");
        const ChildEnd end = WaitChild(probe, kReadyTimeout);
        EXPECT_EQ(end.kind, ChildEnd::kExited);
        EXPECT_EQ(end.code, 1);
        EXPECT_EQ(LinesSoFar(*probe, Stream::kErr), "");
    }
}

// sway 1.7 offers KDE's idle protocol, not the newer one, and there is no GNOME on its bus.
INSTANTIATE_TEST_SUITE_P(Sources, SwayOffers,
                         ::testing::Values(OfferedSource{"ext-idle", false},
                                           OfferedSource{"kde-idle", true},
                                           OfferedSource{"gnome-idle", false}),
                         [](const auto& param) {
                             std::string name = param.param.source;
                             std::erase(name, '-');
                             return name;
                         });

TEST_F(CompositorIdleTest, KeysTypedIntoANativeClientCountInEveryPeriod) {
    ASSERT_NE(StartTerminal(), nullptr);
    std::string first;
    Child* probe = StartProbe("kde-idle", &first);
    ASSERT_NE(probe, nullptr);
    ASSERT_EQ(first, "open");
    EXPECT_EQ(NextPeriodCount(probe), 0);

    const std::vector<long> counts = CountsDuring(probe, [&] { return TypeText(sway, "ab"); });
    ASSERT_GE(counts.size(), 2u);
    for (long count : counts) EXPECT_GT(count, 0);
    ExpectQuietAfter(probe);
}

TEST_F(CompositorIdleTest, PointerMotionCountsAsActivity) {
    std::string first;
    Child* probe = StartProbe("kde-idle", &first);
    ASSERT_NE(probe, nullptr);
    ASSERT_EQ(first, "open");
    EXPECT_EQ(NextPeriodCount(probe), 0);

    int step = 0;
    const std::vector<long> counts = CountsDuring(probe, [&] {
        ++step;
        std::this_thread::sleep_for(Millis(50));
        return MovePointer(sway, 100 + step % 200, 100);
    });
    ASSERT_GE(counts.size(), 2u);
    for (long count : counts) EXPECT_GT(count, 0);
    ExpectQuietAfter(probe);
}
