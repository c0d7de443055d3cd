// libsystemd's sd-bus is loaded only when this source is tried: the program neither maps it
// nor the libraries it needs anywhere else.
#include "input/gnome_idle/gnome_idle_source.h"

#include <systemd/sd-bus.h>  // for the sd_bus_* types and signatures

#include "core/clock.h"
#include "input/activity_count.h"
#include "input/systemd_library.h"

static constexpr const char* kService = "org.gnome.Mutter.IdleMonitor";
static constexpr const char* kPath = "/org/gnome/Mutter/IdleMonitor/Core";
static constexpr const char* kInterface = "org.gnome.Mutter.IdleMonitor";

// The sd-bus calls used here, found in the library once it is loaded.
struct BusCalls {
    decltype(&sd_bus_open_user) openUser = nullptr;
    decltype(&sd_bus_flush_close_unref) closeBus = nullptr;
    decltype(&sd_bus_get_fd) getFd = nullptr;
    decltype(&sd_bus_process) process = nullptr;
    decltype(&sd_bus_call_method) callMethod = nullptr;
    decltype(&sd_bus_match_signal) matchSignal = nullptr;
    decltype(&sd_bus_message_new_method_call) newMethodCall = nullptr;
    decltype(&sd_bus_message_set_expect_reply) setExpectReply = nullptr;
    decltype(&sd_bus_send) send = nullptr;
    decltype(&sd_bus_message_read) read = nullptr;
    decltype(&sd_bus_message_unref) unrefMessage = nullptr;
    decltype(&sd_bus_error_free) freeError = nullptr;
};

struct GnomeIdle {
    void* library = nullptr;
    BusCalls calls;
    sd_bus* bus = nullptr;
    uint32_t idleWatch = 0;         // fires each time the user has been idle for the timeout
    bool activeWatchAsked = false;  // a user-active watch is waiting for the next input
    ActivityState activity;
};

static GnomeIdle gnome;

static bool LoadSdBus() {
    gnome.library = LoadSystemd();
    if (gnome.library == nullptr) return false;
    BusCalls& calls = gnome.calls;
    void* library = gnome.library;
    return FindSystemdCall(library, "sd_bus_open_user", &calls.openUser) &&
           FindSystemdCall(library, "sd_bus_flush_close_unref", &calls.closeBus) &&
           FindSystemdCall(library, "sd_bus_get_fd", &calls.getFd) &&
           FindSystemdCall(library, "sd_bus_process", &calls.process) &&
           FindSystemdCall(library, "sd_bus_call_method", &calls.callMethod) &&
           FindSystemdCall(library, "sd_bus_match_signal", &calls.matchSignal) &&
           FindSystemdCall(library, "sd_bus_message_new_method_call", &calls.newMethodCall) &&
           FindSystemdCall(library, "sd_bus_message_set_expect_reply", &calls.setExpectReply) &&
           FindSystemdCall(library, "sd_bus_send", &calls.send) &&
           FindSystemdCall(library, "sd_bus_message_read", &calls.read) &&
           FindSystemdCall(library, "sd_bus_message_unref", &calls.unrefMessage) &&
           FindSystemdCall(library, "sd_bus_error_free", &calls.freeError);
}

// Calls a method of the idle monitor and waits for its one result of the given type.
template <typename Result>
static bool CallMonitor(const char* method, const char* resultType, Result* result,
                        const char* argumentTypes = nullptr, uint64_t argument = 0) {
    const BusCalls& calls = gnome.calls;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int called = calls.callMethod(gnome.bus, kService, kPath, kInterface, method, &error,
                                        &reply, argumentTypes, argument);
    const bool ok = called >= 0 && calls.read(reply, resultType, result) > 0;
    calls.unrefMessage(reply);
    calls.freeError(&error);
    return ok;
}

// The user-active watch fires once and is gone; it is asked for again each time the user goes
// idle, without waiting for the reply: its id is not needed, as every watch fired that is not
// the idle watch is one.
static void WatchForActivity() {
    if (gnome.activeWatchAsked) return;
    gnome.activeWatchAsked = true;
    const BusCalls& calls = gnome.calls;
    sd_bus_message* call = nullptr;
    if (calls.newMethodCall(gnome.bus, &call, kService, kPath, kInterface, "AddUserActiveWatch") >=
            0 &&
        calls.setExpectReply(call, 0) >= 0) {
        calls.send(gnome.bus, call, nullptr);
    }
    calls.unrefMessage(call);
}

static int WatchFired(sd_bus_message* message, void*, sd_bus_error*) {
    uint32_t watch = 0;
    if (gnome.calls.read(message, "u", &watch) <= 0) return 0;
    if (watch == gnome.idleWatch) {
        if (CountIdled(&gnome.activity, MonotonicClockNs())) DeliverHookMessage(kActivityMessage);
        WatchForActivity();
    } else {
        gnome.activeWatchAsked = false;
        if (CountResumed(&gnome.activity)) DeliverHookMessage(kActivityMessage);
    }
    return 0;
}

static void CloseGnomeIdle() {
    if (gnome.bus != nullptr) gnome.calls.closeBus(gnome.bus);
    UnloadSystemd(gnome.library);
    gnome = GnomeIdle{};
}

static bool OpenGnomeIdle() {
    uint64_t idleMs = 0;
    const bool open =
        LoadSdBus() && gnome.calls.openUser(&gnome.bus) >= 0 &&
        CallMonitor("GetIdletime", "t", &idleMs) &&
        gnome.calls.matchSignal(gnome.bus, nullptr, kService, kPath, kInterface, "WatchFired",
                                WatchFired, nullptr) >= 0 &&
        CallMonitor("AddIdleWatch", "u", &gnome.idleWatch, "t", uint64_t{kIdleTimeoutMs});
    if (!open) {
        CloseGnomeIdle();
        return false;
    }
    // A user already idle gets no idle notification until the next input.
    const bool active = idleMs < kIdleTimeoutMs;
    if (!active) WatchForActivity();
    gnome.activity = StartActivity(int64_t{kIdleTimeoutMs} * 1'000'000, MonotonicClockNs(), active);
    return true;
}

static int GnomeIdleFd() { return gnome.calls.getFd(gnome.bus); }

static bool ReadGnomeIdle(bool force, bool* any) {
    int processed = 0;
    while ((processed = gnome.calls.process(gnome.bus, nullptr)) > 0) *any = true;
    if (force && CountPeriodEnd(&gnome.activity, MonotonicClockNs())) {
        DeliverHookMessage(kActivityMessage);
    }
    return processed >= 0;
}

const HookSource kGnomeIdleSource = {
    .name = "org.gnome.Mutter.IdleMonitor",
    .open = OpenGnomeIdle,
    .close = CloseGnomeIdle,
    .pollFd = GnomeIdleFd,
    .read = ReadGnomeIdle,
    .quietNs = 0,  // notifications come once per burst of input at most
    .waylandNotice = kCompositorActivityNotice,
};
