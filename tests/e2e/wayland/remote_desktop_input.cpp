// Input for GNOME's compositor in tests: opens a session of its RemoteDesktop D-Bus API, as a
// remote-desktop client does, and sends key taps or relative pointer motion through it.
//   remote_desktop_input keys COUNT     taps the "a" key COUNT times
//   remote_desktop_input motion COUNT   moves the pointer by one pixel COUNT times
//   remote_desktop_input steps STEP...  sends each step in turn:
//     key=KEYSYM     taps the key of this keysym (hexadecimal, 0x71 for q)
//     move=DX,DY     moves the pointer by so many pixels
//     press=BUTTON   presses a button (its evdev code: 272 is the left one)
//     release=BUTTON releases it
//     wait=MS        lets so many milliseconds pass (the pointer rests, say)
//   remote_desktop_input steps -        reads the steps from descriptor 3, one a line, and
//                                       writes "sent" on standard output after each
// Exit status 0 when everything was sent and the session stopped.
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>  // for std::strtol
#include <cstring>
#include <string>
#include <thread>  // for std::this_thread::sleep_for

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

// Sends one step of a `steps` list; false when it is not one or was not sent.
static bool SendStep(const std::string& session, const char* step) {
    unsigned long number = 0;
    double dx = 0, dy = 0;
    char rest = 0;
    if (std::sscanf(step, "key=%lx%c", &number, &rest) == 1) {
        const auto keysym = static_cast<uint32_t>(number);
        return CallSession(session, "NotifyKeyboardKeysym", "ub", keysym, 1) &&
               CallSession(session, "NotifyKeyboardKeysym", "ub", keysym, 0);
    }
    if (std::sscanf(step, "move=%lf,%lf%c", &dx, &dy, &rest) == 2) {
        return CallSession(session, "NotifyPointerMotionRelative", "dd", dx, dy);
    }
    const bool press = std::sscanf(step, "press=%lu%c", &number, &rest) == 1;
    if (press || std::sscanf(step, "release=%lu%c", &number, &rest) == 1) {
        return CallSession(session, "NotifyPointerButton", "ib", static_cast<int32_t>(number),
                           press ? 1 : 0);
    }
    if (std::sscanf(step, "wait=%lu%c", &number, &rest) == 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(number));
        return true;
    }
    std::fprintf(stderr, "not a step: %s\n", step);
    return false;
}

int main(int argc, char** argv) {
    const bool keys = argc == 3 && std::strcmp(argv[1], "keys") == 0;
    const bool motion = argc == 3 && std::strcmp(argv[1], "motion") == 0;
    const bool steps = argc >= 3 && std::strcmp(argv[1], "steps") == 0;
    const long count = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (!steps && ((!keys && !motion) || count <= 0)) {
        std::fputs("usage: remote_desktop_input keys|motion COUNT | steps STEP...\n", stderr);
        return 64;
    }
    std::string session;
    if (sd_bus_open_user(&bus) < 0 || !CreateSession(&session) ||
        !CallSession(session, "Start", "")) {
        return 1;
    }
    bool sent = true;
    bool typed = false;
    // A session loses its first key press; a Shift tap stands in for it. (Sent before the
    // session's pointer steps, it would keep them from ever reaching a window.)
    auto send = [&](const char* step) {
        if (!typed && std::strncmp(step, "key=", 4) == 0) {
            typed = true;
            if (!SendStep(session, "key=ffe1")) return false;
        }
        return SendStep(session, step);
    };
    if (steps && std::strcmp(argv[2], "-") == 0) {
        FILE* input = fdopen(3, "r");
        char line[64];
        while (sent && input != nullptr && std::fgets(line, sizeof line, input) != nullptr) {
            line[std::strcspn(line, "\n")] = '\0';
            sent = send(line);
            if (sent) std::printf("sent\n");
            std::fflush(stdout);
        }
        if (input != nullptr) std::fclose(input);
    }
    for (int i = 2; steps && std::strcmp(argv[2], "-") != 0 && i < argc && sent; ++i) {
        sent = send(argv[i]);
    }
    for (long i = 0; !steps && i < count && sent; ++i) {
        sent = keys ? CallSession(session, "NotifyKeyboardKeysym", "ub", kKeysymA, 1) &&
                          CallSession(session, "NotifyKeyboardKeysym", "ub", kKeysymA, 0)
                    : CallSession(session, "NotifyPointerMotionRelative", "dd", 1.0, 0.0);
    }
    const bool stopped = CallSession(session, "Stop", "");
    sd_bus_flush_close_unref(bus);
    return sent && stopped ? 0 : 1;
}
