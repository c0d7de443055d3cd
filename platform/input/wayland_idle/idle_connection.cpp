#include "input/wayland_idle/idle_connection.h"

#include <poll.h>  // for poll

#include <cstdarg>  // for va_list
#include <cstring>  // for strcmp

#include "core/clock.h"
#include "core/hook_source.h"  // for DeliverHookMessage
#include "input/activity_count.h"

struct IdleConnection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    uint32_t seatVersion = 0;
    const wl_interface* wanted = nullptr;
    void* global = nullptr;
    ActivityState activity;
};

static IdleConnection idle;

// The seat's release request came with version 5.
static constexpr uint32_t kSeatReleaseVersion = 5;

static void AnnounceGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
                           uint32_t version) {
    if (idle.seat == nullptr && std::strcmp(interface, wl_seat_interface.name) == 0) {
        idle.seatVersion = version < kSeatReleaseVersion ? version : kSeatReleaseVersion;
        idle.seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, idle.seatVersion));
    } else if (idle.global == nullptr && std::strcmp(interface, idle.wanted->name) == 0) {
        idle.global = wl_registry_bind(registry, name, idle.wanted, 1);
    }
}

static void RemoveGlobal(void*, wl_registry*, uint32_t) {}

static const wl_registry_listener kRegistryListener = {AnnounceGlobal, RemoveGlobal};

// libwayland writes protocol and connection errors to standard error; the hook says nothing
// of its own and a broken connection is seen in the result of the next read.
static void IgnoreLog(const char*, va_list) {}

void* ConnectIdleGlobal(const wl_interface* interface) {
    wl_log_set_handler_client(IgnoreLog);
    idle.display = wl_display_connect(nullptr);
    if (idle.display == nullptr) return nullptr;
    idle.wanted = interface;
    idle.registry = wl_display_get_registry(idle.display);
    wl_registry_add_listener(idle.registry, &kRegistryListener, nullptr);
    if (!IdleRoundtrip() || idle.seat == nullptr || idle.global == nullptr) {
        // Proxies of a global are destroyed alike whatever their interface.
        if (idle.global != nullptr) wl_proxy_destroy(static_cast<wl_proxy*>(idle.global));
        CloseIdleConnection();
        return nullptr;
    }
    return idle.global;
}

wl_seat* IdleSeat() { return idle.seat; }

void ReleaseIdleSeat() {
    if (idle.seatVersion < kSeatReleaseVersion) return;
    wl_seat_release(idle.seat);
    idle.seat = nullptr;
}

bool IdleRoundtrip() { return wl_display_roundtrip(idle.display) >= 0; }

// Handles every event waiting, without blocking; *events counts them. False when the
// connection broke.
static bool DispatchIdleEvents(int* events) {
    wl_display* display = idle.display;
    *events = 0;
    while (wl_display_prepare_read(display) != 0) {
        const int handled = wl_display_dispatch_pending(display);
        if (handled < 0) return false;
        *events += handled;
    }
    wl_display_flush(display);
    pollfd ready = {wl_display_get_fd(display), POLLIN, 0};
    if (poll(&ready, 1, 0) > 0) {
        if (wl_display_read_events(display) < 0) return false;
    } else {
        wl_display_cancel_read(display);
    }
    const int handled = wl_display_dispatch_pending(display);
    if (handled < 0) return false;
    *events += handled;
    return wl_display_get_error(display) == 0;
}

int IdleConnectionFd() { return wl_display_get_fd(idle.display); }

void IdleResumed() {
    if (CountResumed(&idle.activity)) DeliverHookMessage(kActivityMessage);
}

void IdleIdled() {
    if (CountIdled(&idle.activity, MonotonicClockNs())) DeliverHookMessage(kActivityMessage);
}

void StartIdleActivity() {
    idle.activity = StartActivity(int64_t{kIdleTimeoutMs} * 1'000'000, MonotonicClockNs(), true);
}

bool ReadIdleActivity(bool force, bool* any) {
    int events = 0;
    const bool alive = DispatchIdleEvents(&events);
    if (events > 0) *any = true;
    if (force && CountPeriodEnd(&idle.activity, MonotonicClockNs())) {
        DeliverHookMessage(kActivityMessage);
    }
    return alive;
}

void CloseIdleConnection() {
    if (idle.seat != nullptr) wl_seat_destroy(idle.seat);
    if (idle.registry != nullptr) wl_registry_destroy(idle.registry);
    wl_display_disconnect(idle.display);
    idle = IdleConnection{};
}
