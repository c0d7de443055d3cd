// What the hook costs when it reads the kernel's input devices, measured with
// stand-in devices (tests/e2e/harness/evdev_standin.cpp) bound on /dev/input in
// a private mount namespace, against busybar reading the X server's raw events
// in the same run. Needs root.
//
//   evdev_cost [idle seconds, default 20] [load seconds, default 20] [events per second, default
//   1000]
//
// Prints: wake-ups while idle against the period ends; CPU per 1,000 key
// events at the rate, evdev and X11; events counted of those typed at the rate,
// with a keyboard's 64-record buffer and with one that holds all the input of
// the hook's quiet while (1,024 records); buffer overruns and events counted at
// 60 key transitions a second with 64 records. Every read of a stand-in device
// is a round trip to its FUSE server, which a kernel device does not cost: the
// evdev figures include those (system time and wake-ups), so they are upper bounds.
#include <fcntl.h>     // for open
#include <sys/stat.h>  // for mkdir
#include <unistd.h>    // for sysconf, pread

#include <algorithm>
#include <chrono>
#include <cstddef>  // for offsetof
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "answering_socket.h"
#include "child_process.h"
#include "counter_state.h"
#include "evdev_standin_client.h"
#include "segment_name.h"
#include "temp_dir.h"
#include "x_server.h"

constexpr Millis kReadyTimeout{15'000};
constexpr int kPeriodSeconds = 4;  // busybar's default period
constexpr long kTypingRate = 60;   // key transitions a second: fast typing with autorepeat
constexpr long kTypingSeconds = 20;
// The stand-in keyboards: one with a keyboard's buffer, one with a large one.
constexpr const char* kKeyboard = "event0";
constexpr const char* kLargeBuffer = "event1";

struct ProcessUse {
    long wakeUps = 0;    // voluntary context switches
    long preempted = 0;  // nonvoluntary ones: the machine's load, not the process's doing
    double cpuMs = 0;    // utime + stime
    double userMs = 0;   // utime: the process's own code, no system calls
    double onCpuMs = 0;  // the scheduler's exact time on the CPU
};

static ProcessUse ReadUse(pid_t pid) {
    ProcessUse use;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream status(proc + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("voluntary_ctxt_switches:"))
            use.wakeUps = std::atol(line.c_str() + 24);
        if (line.starts_with("nonvoluntary_ctxt_switches:")) {
            use.preempted = std::atol(line.c_str() + 27);
        }
    }
    std::ifstream statFile(proc + "/stat");
    std::string stat;
    std::getline(statFile, stat);
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0, userTicks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index) {
        if (index == 14) userTicks = std::atol(field.c_str());
        if (index == 14 || index == 15) ticks += std::atol(field.c_str());
    }
    const double msPerTick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    use.cpuMs = msPerTick * static_cast<double>(ticks);
    use.userMs = msPerTick * static_cast<double>(userTicks);
    std::ifstream schedstat(proc + "/schedstat");
    long long ns = 0;
    schedstat >> ns;
    use.onCpuMs = static_cast<double>(ns) / 1e6;
    return use;
}

static ProcessUse Since(const ProcessUse& before, const ProcessUse& after) {
    return {after.wakeUps - before.wakeUps, after.preempted - before.preempted,
            after.cpuMs - before.cpuMs, after.userMs - before.userMs,
            after.onCpuMs - before.onCpuMs};
}

struct Bench {
    XServer server;
    StandIn standIn;
    AnsweringSocket compositor;  // a compositor that answers: the session counts as Wayland's
    std::string dir;
    int runs = 0;
};

static Bench bench;

// Where the stand-in compositor answers: busybar then counts as on a Wayland session and reads
// the stand-in devices, and shows its window on the X server.
static std::string CompositorPath() { return bench.dir + "/wayland-standin"; }

// Starts busybar with a runtime directory (and so a counter) of its own. On a
// Wayland session it reads the stand-in and says so; on X11 it reads the server.
static bool StartBusybar(Child* busybar, std::string* runtime, bool wayland,
                         std::vector<std::string> arguments) {
    *runtime = bench.dir + "/run" + std::to_string(++bench.runs);
    mkdir(runtime->c_str(), 0700);
    SpawnOptions options;
    options.argv = {BUSYBAR_PATH};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.env = {"DISPLAY=" + bench.server.name, "XDG_RUNTIME_DIR=" + *runtime};
    options.env.push_back(wayland ? "WAYLAND_DISPLAY=" + CompositorPath() : "WAYLAND_DISPLAY=");
    if (!SpawnChild(busybar, options)) return false;
    std::string notice;
    if (wayland && (!WaitForLine(busybar, Stream::kErr, "busyhook: ", kReadyTimeout, &notice) ||
                    notice != "busyhook: counting key and button presses read from /dev/input")) {
        std::fprintf(stderr, "busybar did not read the stand-in:\n%s",
                     LinesSoFar(*busybar, Stream::kErr).c_str());
        return false;
    }
    // Lets start-up's own work pass before anything is measured.
    WaitChild(busybar, Millis(1000));
    return true;
}

static bool RunHelper(std::vector<std::string> argv, const std::string& runtime,
                      std::string* output) {
    Child helper;
    SpawnOptions options;
    options.argv = std::move(argv);
    options.env = {"DISPLAY=" + bench.server.name, "XDG_RUNTIME_DIR=" + runtime};
    if (!SpawnChild(&helper, options)) return false;
    std::string line;
    const bool read = ReadLine(&helper, Stream::kOut, &line, Millis(600'000));
    const ChildEnd end = WaitChild(&helper, kReadyTimeout);
    if (output != nullptr) *output = line;
    return read && end.kind == ChildEnd::kExited && end.code == 0;
}

// The shared count, read from the counter object of busybar's runtime
// directory (named after the session, as StartBusybar gave it); -1 when it
// cannot be read. It only grows from 0.
static long ReadCount(const std::string& runtime, bool wayland) {
    const std::string key = SessionSegmentKey(wayland ? CompositorPath().c_str() : nullptr,
                                              bench.server.name.c_str(), runtime.c_str());
    const std::string path =
        runtime + "/" + SegmentObjectName(SegmentObject::counter, key, true, getuid());
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    uint32_t count = 0;
    const bool read = pread(fd, &count, sizeof count, offsetof(CounterState, eventCount)) ==
                      static_cast<ssize_t>(sizeof count);
    close(fd);
    return read ? static_cast<long>(count) : -1;
}

// The count once it stops changing (the hook reads a little after input comes).
static long SettledCount(const std::string& runtime, long expected) {
    long last = -1;
    for (int i = 0; i < 40; ++i) {
        const long count = ReadCount(runtime, true);
        if (count == expected || (count == last && i > 4)) return count;
        last = count;
        std::this_thread::sleep_for(Millis(250));
    }
    return last;
}

static long Overflows(const std::string& device) {
    const std::string stats = StandInCommand(&bench.standIn, "stats " + device);
    const size_t at = stats.find("overflows=");
    return at == std::string::npos ? -1 : std::atol(stats.c_str() + at + 10);
}

// Waits for a wake-up, so that the window starts just after one of the period's ends.
static void AfterAWakeUp(pid_t pid) {
    const long before = ReadUse(pid).wakeUps;
    for (int i = 0; i < 200 && ReadUse(pid).wakeUps == before; ++i) {
        std::this_thread::sleep_for(Millis(50));
    }
    std::this_thread::sleep_for(Millis(1000));
}

// Types key transitions on the device at the rate; true once all went out.
static bool Type(const std::string& device, long transitions, long rate) {
    const Millis lasts{transitions * 1000 / rate + 10'000};
    return StandInCommand(&bench.standIn,
                          "type " + device + " " + std::to_string(KEY_A) + " " +
                              std::to_string(transitions) + " " + std::to_string(rate),
                          lasts) == "done";
}

static bool MeasureIdle(int seconds) {
    Child busybar;
    std::string runtime;
    if (!StartBusybar(&busybar, &runtime, true, {})) return false;
    AfterAWakeUp(busybar.pid);
    const ProcessUse before = ReadUse(busybar.pid);
    WaitChild(&busybar, Millis(seconds * 1000));
    const ProcessUse idle = Since(before, ReadUse(busybar.pid));
    EndChild(&busybar);
    std::printf("idle %d s, evdev: %ld wake-ups (%ld preempted), %d period ends\n", seconds,
                idle.wakeUps, idle.preempted, seconds / kPeriodSeconds);
    return true;
}

static void PrintLoad(const char* source, const ProcessUse& used, long events, double seconds) {
    const double thousands = static_cast<double>(events) / 1000.0;
    std::printf(
        "%-6s %ld events in %.1f s: %.2f ms CPU per 1,000 (%.2f on CPU, %.2f in user space), "
        "%.1f wake-ups/s\n",
        source, events, seconds, used.cpuMs / thousands, used.onCpuMs / thousands,
        used.userMs / thousands, static_cast<double>(used.wakeUps) / seconds);
}

static bool MeasureLoadEvdev(long rate, long seconds) {
    Child busybar;
    std::string runtime;
    if (!StartBusybar(&busybar, &runtime, true, {})) return false;
    const long events = rate * seconds;
    const ProcessUse before = ReadUse(busybar.pid);
    const auto start = std::chrono::steady_clock::now();
    const bool typed = Type(kLargeBuffer, events, rate);
    // The hook reads the last of it a quiet while later.
    std::this_thread::sleep_for(Millis(1000));
    const ProcessUse used = Since(before, ReadUse(busybar.pid));
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EndChild(&busybar);
    if (!typed) return false;
    PrintLoad("evdev", used, events, elapsed);
    return true;
}

static bool MeasureLoadX11(long rate, long seconds) {
    Child busybar;
    std::string runtime;
    if (!StartBusybar(&busybar, &runtime, false, {})) return false;
    // Ready once a tap counts.
    for (int i = 0; i < 50 && ReadCount(runtime, false) <= 0; ++i) {
        RunHelper({XTEST_INJECT_PATH, "flood", "2"}, runtime, nullptr);
        std::this_thread::sleep_for(Millis(300));
    }
    std::this_thread::sleep_for(Millis(1000));
    const ProcessUse before = ReadUse(busybar.pid);
    const auto start = std::chrono::steady_clock::now();
    std::string injected;
    const bool ran =
        RunHelper({XTEST_INJECT_PATH, "rate", std::to_string(rate), std::to_string(seconds)},
                  runtime, &injected);
    std::this_thread::sleep_for(Millis(1000));
    const ProcessUse used = Since(before, ReadUse(busybar.pid));
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EndChild(&busybar);
    if (!ran) return false;
    PrintLoad("X11", used, rate * seconds, elapsed);
    return true;
}

// Events typed on the device at the rate, and how many were counted and how
// often its buffer overflowed.
static bool MeasureCounted(const std::string& device, long rate, long seconds) {
    Child busybar;
    std::string runtime;
    if (!StartBusybar(&busybar, &runtime, true, {"-c", "3600"})) return false;
    const long events = rate * seconds;
    const long overflows = Overflows(device);
    const bool typed = Type(device, events, rate);
    const long counted = SettledCount(runtime, events);
    std::printf("counted at %ld/s for %ld s, %s buffer: %ld of %ld, %ld buffer overruns\n", rate,
                seconds, device == kKeyboard ? "64-record" : "1,024-record", counted, events,
                Overflows(device) - overflows);
    EndChild(&busybar);
    return typed;
}

int main(int argc, char** argv) {
    const int idleSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const long loadSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const long rate = argc > 3 ? std::clamp(std::atol(argv[3]), 2L, 100'000L) : 1000;
    std::string error;
    bench.dir = MakeTempDir();
    if (bench.dir.empty() || !EnterPrivateMounts(&error) ||
        !StartStandIn(&bench.standIn, bench.dir + "/input", &error) ||
        !OpenAnsweringSocket(&bench.compositor, CompositorPath())) {
        std::fprintf(stderr, "evdev_cost: %s\n", error.c_str());
        return 2;
    }
    bool ran =
        StandInCommand(&bench.standIn, std::string("add ") + kKeyboard + " keyboard") == "done" &&
        StandInCommand(&bench.standIn, std::string("add ") + kLargeBuffer + " keyboard 1024") ==
            "done";
    ran = ran && StartXvfb(&bench.server);
    std::printf("%ld cores\n", sysconf(_SC_NPROCESSORS_ONLN));
    ran = ran && MeasureIdle(idleSeconds) && MeasureLoadEvdev(rate, loadSeconds) &&
          MeasureLoadX11(rate, loadSeconds) && MeasureCounted(kLargeBuffer, rate, 10) &&
          MeasureCounted(kKeyboard, rate, 10) &&
          MeasureCounted(kKeyboard, kTypingRate, kTypingSeconds);
    StopXvfb(&bench.server);
    CloseAnsweringSocket(&bench.compositor);
    StopStandIn(&bench.standIn);
    RemoveTempDir(bench.dir);
    if (!ran) std::fprintf(stderr, "evdev_cost: a measurement did not run\n");
    return ran ? 0 : 1;
}
