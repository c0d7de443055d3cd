// Input for GNOME's compositor in tests: opens a session of its RemoteDesktop D-Bus API, as a
// remote-desktop client does, and sends key taps or relative pointer motion through it.
//   remote_desktop_input keys COUNT     taps the "a" key COUNT times
//   remote_desktop_input motion COUNT   moves the pointer by one pixel COUNT times
// Exit status 0 when everything was sent and the session stopped.
#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstdlib>  // for std::strtol
#include <cstring>
#include <string>

static constexpr const char* kService = "org.gnome.Mutter.RemoteDesktop";
static constexpr const char* kSessionInterface = "org.gnome.Mutter.RemoteDesktop.Session";
static constexpr uint32_t kKeysymA = 0x61;

static sd_bus* bus = nullptr;

// Calls a method of the session; false (after saying why) when it failed.
template <typename... Arguments>
static bool CallSession(const std::string& path, const char* method, const char* types,
                        Arguments... arguments) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int called = sd_bus_call_method(bus, kService, path.c_str(), kSessionInterface, method,
                                          &error, nullptr, types, arguments...);
    if (called < 0) std::fprintf(stderr, "%s: %s\n", method, error.message);
    sd_bus_error_free(&error);
    return called >= 0;
}

static bool CreateSession(std::string* path) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const char* objectPath = nullptr;
    const bool ok = sd_bus_call_method(bus, kService, "/org/gnome/Mutter/RemoteDesktop", kService,
                                       "CreateSession", &error, &reply, "") >= 0 &&
                    sd_bus_message_read(reply, "o", &objectPath) > 0;
    if (ok) *path = objectPath;
    if (!ok) std::fprintf(stderr, "CreateSession: %s\n", error.message);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return ok;
}

int main(int argc, char** argv) {
    const bool keys = argc == 3 && std::strcmp(argv[1], "keys") == 0;
    const bool motion = argc == 3 && std::strcmp(argv[1], "motion") == 0;
    const long count = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    if ((!keys && !motion) || count <= 0) {
        std::fputs("usage: remote_desktop_input keys|motion COUNT\n", stderr);
        return 64;
    }
    std::string session;
    if (sd_bus_open_user(&bus) < 0 || !CreateSession(&session) ||
        !CallSession(session, "Start", "")) {
        return 1;
    }
    bool sent = true;
    for (long i = 0; i < count && sent; ++i) {
        sent = keys ? CallSession(session, "NotifyKeyboardKeysym", "ub", kKeysymA, 1) &&
                          CallSession(session, "NotifyKeyboardKeysym", "ub", kKeysymA, 0)
                    : CallSession(session, "NotifyPointerMotionRelative", "dd", 1.0, 0.0);
    }
    const bool stopped = CallSession(session, "Stop", "");
    sd_bus_flush_close_unref(bus);
    return sent && stopped ? 0 : 1;
}
