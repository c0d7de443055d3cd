// Input for GNOME's compositor in tests: opens a session of its RemoteDesktop D-Bus API, as a
// remote-desktop client does, and sends key taps or pointer input through it.
//   remote_desktop_input keys COUNT     taps the "a" key COUNT times
//   remote_desktop_input motion COUNT   moves the pointer by one pixel COUNT times
//   remote_desktop_input type TEXT      types TEXT: small letters, spaces and newlines (Return)
//   remote_desktop_input key up|down    taps an arrow key
//   remote_desktop_input move X Y       puts the pointer at X,Y of the screen
//   remote_desktop_input click [X Y]    presses and releases the left button where the pointer is
//                                       (or at once after putting it at X,Y)
// Exit status 0 when everything was sent and the session stopped.
#include <linux/input-event-codes.h>  // for BTN_LEFT
#include <systemd/sd-bus.h>
#include <unistd.h>  // for usleep

#include <cstdio>
#include <cstdlib>  // for std::strtol
#include <cstring>
#include <string>
#include <string_view>

static constexpr const char* kService = "org.gnome.Mutter.RemoteDesktop";
static constexpr const char* kSessionInterface = "org.gnome.Mutter.RemoteDesktop.Session";
static constexpr uint32_t kKeysymA = 0x61;
static constexpr uint32_t kKeysymReturn = 0xff0d;
static constexpr uint32_t kKeysymUp = 0xff52;
static constexpr uint32_t kKeysymDown = 0xff54;
static constexpr uint32_t kKeysymShiftL = 0xffe1;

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

static bool TapKeysym(const std::string& session, uint32_t keysym) {
    return CallSession(session, "NotifyKeyboardKeysym", "ub", keysym, 1) &&
           CallSession(session, "NotifyKeyboardKeysym", "ub", keysym, 0);
}

static bool MoveBy(const std::string& session, double dx, double dy) {
    return CallSession(session, "NotifyPointerMotionRelative", "dd", dx, dy);
}

// The keysym of a small letter or a space (their Latin-1 codes), or Return for a newline; 0 for
// any other character.
static uint32_t KeysymOf(char c) {
    if (c == '\n') return kKeysymReturn;
    if (c == ' ' || (c >= 'a' && c <= 'z')) return static_cast<uint32_t>(c);
    return 0;
}

// Whether the arguments ask for something this program does.
static bool Valid(int argc, char** argv) {
    const std::string_view command = argc >= 2 ? argv[1] : "";
    if ((command == "keys" || command == "motion") && argc == 3) {
        return std::strtol(argv[2], nullptr, 10) > 0;
    }
    if (command == "type" && argc == 3) {
        for (const char* c = argv[2]; *c != '\0'; ++c) {
            if (KeysymOf(*c) == 0) return false;
        }
        return true;
    }
    if (command == "key" && argc == 3) {
        return std::string_view(argv[2]) == "up" || std::string_view(argv[2]) == "down";
    }
    return (command == "move" && argc == 4) || (command == "click" && (argc == 2 || argc == 4));
}

// Sends what the (valid) arguments ask for.
static bool Send(const std::string& session, int argc, char** argv) {
    const std::string_view command = argv[1];
    if (command == "keys" || command == "motion") {
        const long count = std::strtol(argv[2], nullptr, 10);
        bool sent = true;
        for (long i = 0; i < count && sent; ++i) {
            sent = command == "keys" ? TapKeysym(session, kKeysymA) : MoveBy(session, 1.0, 0.0);
        }
        return sent;
    }
    if (command == "type") {
        bool sent = true;
        for (const char* c = argv[2]; *c != '\0' && sent; ++c) {
            sent = TapKeysym(session, KeysymOf(*c));
        }
        return sent;
    }
    if (command == "key") {
        return TapKeysym(session, std::string_view(argv[2]) == "up" ? kKeysymUp : kKeysymDown);
    }
    if (argc == 4) {
        // The compositor keeps the pointer on its monitors: a long way up and left is the top
        // left.
        if (!MoveBy(session, -100000.0, -100000.0) ||
            !MoveBy(session, std::strtod(argv[2], nullptr), std::strtod(argv[3], nullptr))) {
            return false;
        }
        if (command == "move") return true;
    }
    return CallSession(session, "NotifyPointerButton", "ib", BTN_LEFT, 1) &&
           CallSession(session, "NotifyPointerButton", "ib", BTN_LEFT, 0);
}

int main(int argc, char** argv) {
    if (!Valid(argc, argv)) {
        std::fputs(
            "usage: remote_desktop_input keys|motion COUNT | type TEXT | key up|down | move X Y "
            "| click\n",
            stderr);
        return 64;
    }
    std::string session;
    if (sd_bus_open_user(&bus) < 0 || !CreateSession(&session) ||
        !CallSession(session, "Start", "")) {
        return 1;
    }
    // The first events of a session are lost while mutter adds its virtual devices: a Shift tap,
    // and a moment, go before the keys and clicks (not before counted taps and motion, which
    // the idle tests count).
    const std::string_view command = argv[1];
    if (command != "keys" && command != "motion") {
        if (!TapKeysym(session, kKeysymShiftL)) return 1;
        usleep(300'000);
    }
    const bool sent = Send(session, argc, argv);
    const bool stopped = CallSession(session, "Stop", "");
    sd_bus_flush_close_unref(bus);
    return sent && stopped ? 0 : 1;
}
