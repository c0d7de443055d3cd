#include "input/wayland_idle/kde_idle_source.h"

#include "input/activity_count.h"  // for kIdleTimeoutMs, kCompositorActivityNotice
#include "input/wayland_idle/idle_connection.h"
#include "kde-idle-client-protocol.h"

struct KdeIdle {
    org_kde_kwin_idle* manager = nullptr;
    org_kde_kwin_idle_timeout* timeout = nullptr;
};

static KdeIdle kde;

static void Idle(void*, org_kde_kwin_idle_timeout*) { IdleIdled(); }
static void Resumed(void*, org_kde_kwin_idle_timeout*) { IdleResumed(); }

static const org_kde_kwin_idle_timeout_listener kTimeoutListener = {Idle, Resumed};

static void CloseKdeIdle() {
    if (kde.timeout != nullptr) org_kde_kwin_idle_timeout_release(kde.timeout);
    org_kde_kwin_idle_destroy(kde.manager);
    CloseIdleConnection();
    kde = KdeIdle{};
}

static bool OpenKdeIdle() {
    kde.manager = static_cast<org_kde_kwin_idle*>(ConnectIdleGlobal(&org_kde_kwin_idle_interface));
    if (kde.manager == nullptr) return false;
    kde.timeout = org_kde_kwin_idle_get_idle_timeout(kde.manager, IdleSeat(), kIdleTimeoutMs);
    org_kde_kwin_idle_timeout_add_listener(kde.timeout, &kTimeoutListener, nullptr);
    // Released before the round trip, so that the compositor's answer to it comes now too.
    ReleaseIdleSeat();
    if (!IdleRoundtrip()) {
        CloseKdeIdle();
        return false;
    }
    StartIdleActivity();
    return true;
}

const HookSource kKdeIdleSource = {
    .name = "org_kde_kwin_idle",
    .open = OpenKdeIdle,
    .close = CloseKdeIdle,
    .pollFd = IdleConnectionFd,
    .read = ReadIdleActivity,
    .quietNs = 0,  // notifications come once per burst of input at most
    .waylandNotice = kCompositorActivityNotice,
};
