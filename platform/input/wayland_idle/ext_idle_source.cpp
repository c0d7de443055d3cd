#include "input/wayland_idle/ext_idle_source.h"

#include "ext-idle-notify-v1-client-protocol.h"
#include "input/activity_count.h"  // for kIdleTimeoutMs, kCompositorActivityNotice
#include "input/wayland_idle/idle_connection.h"

struct ExtIdle {
    ext_idle_notifier_v1* notifier = nullptr;
    ext_idle_notification_v1* notification = nullptr;
};

static ExtIdle ext;

static void Idled(void*, ext_idle_notification_v1*) { IdleIdled(); }
static void Resumed(void*, ext_idle_notification_v1*) { IdleResumed(); }

static const ext_idle_notification_v1_listener kNotificationListener = {Idled, Resumed};

static void CloseExtIdle() {
    if (ext.notification != nullptr) ext_idle_notification_v1_destroy(ext.notification);
    ext_idle_notifier_v1_destroy(ext.notifier);
    CloseIdleConnection();
    ext = ExtIdle{};
}

static bool OpenExtIdle() {
    ext.notifier =
        static_cast<ext_idle_notifier_v1*>(ConnectIdleGlobal(&ext_idle_notifier_v1_interface));
    if (ext.notifier == nullptr) return false;
    ext.notification =
        ext_idle_notifier_v1_get_idle_notification(ext.notifier, kIdleTimeoutMs, IdleSeat());
    ext_idle_notification_v1_add_listener(ext.notification, &kNotificationListener, nullptr);
    // Released before the round trip, so that the compositor's answer to it comes now too.
    ReleaseIdleSeat();
    if (!IdleRoundtrip()) {
        CloseExtIdle();
        return false;
    }
    StartIdleActivity();
    return true;
}

const HookSource kExtIdleSource = {
    .name = "ext-idle-notify",
    .open = OpenExtIdle,
    .close = CloseExtIdle,
    .pollFd = IdleConnectionFd,
    .read = ReadIdleActivity,
    .quietNs = 0,  // notifications come once per burst of input at most
    .waylandNotice = kCompositorActivityNotice,
};
