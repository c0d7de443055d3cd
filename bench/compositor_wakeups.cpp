// How often the hook's compositor sources wake the process: idle (none between period ends is
// the goal) and per burst of key presses (at most two: "active again" and "idle"). Runs each
// source through idle_probe, as the hook reads it, on its compositor run headless (sway,
// kwin, mutter), and reads the probe's voluntary context switches from /proc.
//
//   private_namespace [--keep BUILD-TREE] compositor_wakeups [periods idle, default 3]
//                     [bursts, default 8]
//
// Must run as root in the private namespace of tests/e2e/wayland (private_namespace), which
// keeps a build tree under /tmp visible only when told so with --keep. Exits
// with status 1 when a source woke up between period ends while idle or more than twice per
// burst.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "compositor_session.h"
#include "temp_dir.h"
#include "x_server.h"  // for StopChild

constexpr Millis kReadyTimeout{20'000};
constexpr int kPeriodMs = 4000;  // the meter's default period
constexpr Millis kPeriodLineTimeout{2 * kPeriodMs};
constexpr Millis kBetweenBursts{1000};  // well beyond the idle timeout: each burst is its own
constexpr int kKeysPerBurst = 4;

struct Compositor {
    const char* name;
    const char* source;
    bool (*start)(CompositorSession*, const std::string& dir);
    bool (*burst)(const CompositorSession&);
};

static bool StartSwayHere(CompositorSession* session, const std::string& dir) {
    return StartSway(session, dir, SwayOptions{});
}
static bool StartKwinHere(CompositorSession* session, const std::string& dir) {
    return StartKwin(session, dir, 1024, 768);
}
static bool StartMutterHere(CompositorSession* session, const std::string& dir) {
    return StartMutter(session, dir, 1024, 768);
}

static const Compositor kCompositors[] = {
    {"sway 1.7", "kde-idle", StartSwayHere,
     [](const CompositorSession& s) { return TypeText(s, std::string(kKeysPerBurst, 'a')); }},
    {"kwin_wayland 5.27", "ext-idle", StartKwinHere,
     [](const CompositorSession& s) { return FakeInputKeys(s, kKeysPerBurst); }},
    {"mutter 43", "gnome-idle", StartMutterHere,
     [](const CompositorSession& s) { return RemoteDesktopKeys(s, kKeysPerBurst); }},
};

static long VoluntarySwitches(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("voluntary_ctxt_switches:")) {
            return std::atol(line.c_str() + line.find(':') + 1);
        }
    }
    return -1;
}

static bool NextPeriod(Child* probe) {
    std::string line;
    return ReadLine(probe, Stream::kOut, &line, kPeriodLineTimeout) && line.starts_with("period ");
}

struct Figures {
    long idlePeriods = 0;
    long idleWakeUps = 0;  // beyond one per period end
    long bursts = 0;
    long burstWakeUps = 0;  // beyond one per period end
};

// A voluntary context switch is counted when the probe goes to sleep, a moment after it wrote
// a period's line: each count is taken this long after a line, when it sleeps again.
constexpr Millis kSettle{200};

// Wake-ups beyond the period ends while `during` runs and until `periods` more periods ended.
static long ExtraWakeUps(Child* probe, const std::function<void()>& during, long periods) {
    if (!NextPeriod(probe)) return -1;
    std::this_thread::sleep_for(kSettle);
    const long before = VoluntarySwitches(probe->pid);
    during();
    long ended = 0;
    while (ended < periods) {
        if (!NextPeriod(probe)) return -1;
        ++ended;
    }
    std::this_thread::sleep_for(kSettle);
    return VoluntarySwitches(probe->pid) - before - ended;
}

static bool Measure(const Compositor& compositor, long idlePeriods, long bursts, Figures* figures) {
    const std::string dir = MakeTempDir();
    CompositorSession session;
    Child probe;
    bool ok = !dir.empty() && MakeWaylandUser(dir, &session.user) &&
              compositor.start(&session, dir) &&
              SpawnChild(&probe, SessionClient(session, {IDLE_PROBE_PATH, compositor.source,
                                                         std::to_string(kPeriodMs)}));
    std::string first;
    ok = ok && ReadLine(&probe, Stream::kOut, &first, kReadyTimeout) && first == "open";
    if (ok) {
        figures->idlePeriods = idlePeriods;
        figures->idleWakeUps = ExtraWakeUps(
            &probe, [] {}, idlePeriods);
        figures->bursts = bursts;
        // The bursts take whole periods; two more let the last "idle" come and pass.
        const long burstPeriods = (bursts * kBetweenBursts.count()) / kPeriodMs + 2;
        figures->burstWakeUps = ExtraWakeUps(
            &probe,
            [&] {
                for (long i = 0; i < bursts; ++i) {
                    compositor.burst(session);
                    std::this_thread::sleep_for(kBetweenBursts);
                }
            },
            burstPeriods);
        ok = figures->idleWakeUps >= 0 && figures->burstWakeUps >= 0;
    }
    StopChild(&probe, Millis(5000));
    StopCompositor(&session);
    RemoveTempDir(dir);
    return ok;
}

int main(int argc, char** argv) {
    const long idlePeriods = argc > 1 ? std::atol(argv[1]) : 3;
    const long bursts = argc > 2 ? std::atol(argv[2]) : 8;
    if (idlePeriods < 1 || bursts < 1) {
        std::fputs("usage: compositor_wakeups [periods idle >= 1] [bursts >= 1]\n", stderr);
        return 2;
    }
    if (!InPrivateNamespace()) {
        std::fputs(
            "compositor_wakeups: run it as root through tests/e2e/wayland/private_namespace\n",
            stderr);
        return 2;
    }
    std::printf(
        "| compositor | source | wake-ups between period ends, idle | wake-ups per burst of "
        "%d keys | met |\n|---|---|---|---|---|\n",
        kKeysPerBurst);
    bool allMet = true;
    for (const Compositor& compositor : kCompositors) {
        Figures figures;
        if (!Measure(compositor, idlePeriods, bursts, &figures)) {
            std::printf("| %s | %s | not measured: it did not start | | no |\n", compositor.name,
                        compositor.source);
            allMet = false;
            continue;
        }
        const bool met = figures.idleWakeUps == 0 && figures.burstWakeUps <= 2 * figures.bursts;
        allMet = allMet && met;
        std::printf(
            "| %s | %s | %ld over %ld periods of %d s | %.2f (%ld over %ld bursts) | %s |\n",
            compositor.name, compositor.source, figures.idleWakeUps, figures.idlePeriods,
            kPeriodMs / 1000, static_cast<double>(figures.burstWakeUps) / figures.bursts,
            figures.burstWakeUps, figures.bursts, met ? "yes" : "no");
        std::fflush(stdout);
    }
    return allMet ? 0 : 1;
}
