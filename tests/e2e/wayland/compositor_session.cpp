// sway, labwc, mutter and kwin run headless as the test user, their clients, input and
// screenshots.
#include "compositor_session.h"

#include <dirent.h>  // for opendir, readdir
#include <errno.h>
#include <fcntl.h>     // for O_CLOEXEC
#include <signal.h>    // for SIGTERM
#include <sys/stat.h>  // for stat, chmod, mkdir, S_ISSOCK
#include <unistd.h>    // for pipe2, write, close, chown

#include <chrono>
#include <cstdint>
#include <cstdio>  // for std::sscanf, std::snprintf
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>  // for std::this_thread::sleep_for

#include "text_file.h"  // for MakeDirectories, ReadText, WriteFile
#include "x_server.h"   // for StopChild

using Clock = std::chrono::steady_clock;

constexpr Millis kStartTimeout{20'000};
constexpr Millis kCommandTimeout{10'000};
constexpr Millis kStopGrace{5'000};
// How often a condition is looked at again while waiting for it.
constexpr Millis kPollInterval{25};

// Looks at `ready` every kPollInterval until it holds, `alive` fails or the time is up.
static bool WaitUntil(const std::function<bool()>& ready, const std::function<bool()>& alive,
                      Millis timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        if (ready()) return true;
        if (!alive() || Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

static bool IsSocket(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// The name libwayland gives the next compositor of the runtime directory: the first
// wayland-N, from 1, whose socket is not there.
static std::string NextWaylandDisplay(const std::string& runtimeDir) {
    int number = 1;
    while (IsSocket(runtimeDir + "/wayland-" + std::to_string(number))) ++number;
    return "wayland-" + std::to_string(number);
}

static bool Running(Child* child) { return WaitChild(child, Millis(0)).kind == ChildEnd::kRunning; }

// The theme of an invisible cursor. sway draws the seat's cursor into the output, and
// screenshots of a window under the pointer would show the cursor's image instead of the
// window's pixels.
constexpr const char* kCursorTheme = "busybar-tests";

// An X cursor file of one fully transparent pixel: a file header, a table of one entry and
// one image chunk, every field a little-endian 32-bit word.
static bool WriteInvisibleCursor(const std::string& path) {
    constexpr uint32_t kImageType = 0xFFFD0002;
    constexpr uint32_t kNominalSize = 24;
    const uint32_t words[] = {0x72756358,
                              16,
                              0x10000,
                              1,  // "Xcur", header size, version, one table entry
                              kImageType,
                              kNominalSize,
                              28,  // the entry: an image chunk at byte 28
                              36,
                              kImageType,
                              kNominalSize,
                              1,  // the chunk: header size, type, size, version
                              1,
                              1,
                              0,
                              0,
                              0,   // 1x1, hot spot 0,0, no delay
                              0};  // one transparent ARGB pixel
    std::ofstream file(path, std::ios::binary);
    for (uint32_t word : words) {
        const char bytes[] = {static_cast<char>(word & 0xFF), static_cast<char>((word >> 8) & 0xFF),
                              static_cast<char>((word >> 16) & 0xFF),
                              static_cast<char>((word >> 24) & 0xFF)};
        file.write(bytes, sizeof bytes);
    }
    return static_cast<bool>(file.flush());
}

// The theme under dir/icons, readable by the compositor's user; the names sway and its
// clients' pointers use.
static bool WriteInvisibleCursorTheme(const std::string& dir) {
    const std::string theme = dir + "/icons/" + kCursorTheme;
    const std::string cursors = theme + "/cursors";
    if (!MakeDirectories(cursors)) return false;
    for (const std::string& made : {dir + "/icons", theme, cursors}) {
        if (chmod(made.c_str(), 0755) != 0) return false;
    }
    for (const char* name : {"left_ptr", "default"}) {
        if (!WriteInvisibleCursor(cursors + "/" + name)) return false;
    }
    return true;
}

static bool WriteSwayConfig(const std::string& path, const SwayOptions& options) {
    std::ofstream config(path);
    config << "output HEADLESS-1 resolution " << options.width << "x" << options.height
           << " position 0 0\n"
           << "seat seat0 xcursor_theme " << kCursorTheme << " 24\n"
           << "xwayland " << (options.xwayland ? "enable" : "disable") << "\n"
           << "default_border none\n"
           << "default_floating_border none\n"
           << "focus_follows_mouse no\n";
    for (const std::string& command : options.commands) config << command << "\n";
    return static_cast<bool>(config.flush());
}

bool StartSway(CompositorSession* session, const std::string& dir, const SwayOptions& options) {
    const std::string configPath = dir + "/sway.conf";
    session->logPath = dir + "/sway.log";
    if (!WriteSwayConfig(configPath, options) || !WriteInvisibleCursorTheme(dir)) return false;
    session->waylandDisplay = NextWaylandDisplay(session->user.runtimeDir);
    SpawnOptions spawn = AsUser(session->user, {"sway", "-c", configPath},
                                {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                                 "WLR_LIBINPUT_NO_DEVICES=1", "XCURSOR_PATH=" + dir + "/icons"});
    spawn.captureOutput = false;
    spawn.outputFile = session->logPath;
    if (!SpawnChild(&session->process, spawn)) return false;
    // sway takes the first free name (wayland-1 in a runtime directory of its own, wayland-2
    // beside a sway that runs there); the IPC socket carries its pid.
    const std::string ipc = session->user.runtimeDir + "/sway-ipc." +
                            std::to_string(session->user.uid) + "." +
                            std::to_string(session->process.pid) + ".sock";
    session->env = {"WAYLAND_DISPLAY=" + session->waylandDisplay, "SWAYSOCK=" + ipc,
                    "XCURSOR_PATH=" + dir + "/icons", std::string("XCURSOR_THEME=") + kCursorTheme};
    if (options.xwayland) session->env.push_back("DISPLAY=:0");
    auto ready = [&] {
        return IsSocket(session->user.runtimeDir + "/" + session->waylandDisplay) &&
               IsSocket(ipc) && (!options.xwayland || IsSocket("/tmp/.X11-unix/X0")) &&
               SwayMsg(*session, {"-t", "get_version"});
    };
    return WaitUntil(
        ready, [&] { return Running(&session->process); }, kStartTimeout);
}

// The name of the first entry of the directory that begins with `prefix` and, when `socket`,
// is a socket; empty while there is none.
static std::string EntryIn(const std::string& dir, std::string_view prefix, bool socket) {
    std::string name;
    if (DIR* entries = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(entries)) {
            const std::string_view found = entry->d_name;
            if (found.starts_with(prefix) && (!socket || IsSocket(dir + "/" + entry->d_name))) {
                name = found;
                break;
            }
        }
        closedir(entries);
    }
    return name;
}

bool StartLabwc(CompositorSession* session, const std::string& dir, int width, int height) {
    session->logPath = dir + "/labwc.log";
    SpawnOptions spawn =
        AsUser(session->user, {"labwc"},
               {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"});
    spawn.captureOutput = false;
    spawn.outputFile = session->logPath;
    if (!SpawnChild(&session->process, spawn)) return false;
    auto listening = [&] {
        session->waylandDisplay = EntryIn(session->user.runtimeDir, "wayland-", true);
        return !session->waylandDisplay.empty();
    };
    if (!WaitUntil(
            listening, [&] { return Running(&session->process); }, kStartTimeout)) {
        return false;
    }
    session->env = {"WAYLAND_DISPLAY=" + session->waylandDisplay};
    // The headless output starts at a size of wlroots' choosing.
    const std::string mode = std::to_string(width) + "x" + std::to_string(height);
    auto sized = [&] {
        std::string outputs;
        if (!RunToEnd(SessionClient(*session,
                                    {"wlr-randr", "--output", "HEADLESS-1", "--custom-mode", mode}),
                      kCommandTimeout) ||
            !RunToEnd(SessionClient(*session, {"wlr-randr"}), kCommandTimeout, &outputs)) {
            return false;
        }
        // A line of the list of modes: "    1024x768 px (current)".
        const size_t at = outputs.find(" " + mode + " px");
        return at != std::string::npos &&
               outputs.substr(at, outputs.find('\n', at) - at).find("(current)") !=
                   std::string::npos;
    };
    return WaitUntil(
        sized, [&] { return Running(&session->process); }, kStartTimeout);
}

bool StartNestedSway(CompositorSession* session, const CompositorSession& outer,
                     const std::string& dir) {
    const std::string configPath = dir + "/nested-sway.conf";
    session->user = outer.user;
    session->logPath = dir + "/nested-sway.log";
    if (!WriteFile(configPath, "xwayland disable\ndefault_border none\n")) return false;
    SpawnOptions spawn = SessionClient(outer, {"sway", "-c", configPath},
                                       {"WLR_BACKENDS=wayland", "WLR_RENDERER=pixman"});
    spawn.captureOutput = false;
    spawn.outputFile = session->logPath;
    if (!SpawnChild(&session->process, spawn)) return false;
    session->waylandDisplay = NextWaylandDisplay(session->user.runtimeDir);
    const std::string ipc = session->user.runtimeDir + "/sway-ipc." +
                            std::to_string(session->user.uid) + "." +
                            std::to_string(session->process.pid) + ".sock";
    session->env = {"WAYLAND_DISPLAY=" + session->waylandDisplay, "SWAYSOCK=" + ipc};
    auto ready = [&] {
        return IsSocket(session->user.runtimeDir + "/" + session->waylandDisplay) &&
               IsSocket(ipc) && SwayMsg(*session, {"-t", "get_version"});
    };
    return WaitUntil(
        ready, [&] { return Running(&session->process); }, kStartTimeout);
}

// Starts a session bus for the user at $XDG_RUNTIME_DIR/bus and waits for its socket.
static bool StartSessionBus(CompositorSession* session) {
    const std::string socket = session->user.runtimeDir + "/bus";
    session->env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + socket);
    SpawnOptions bus = AsUser(
        session->user, {"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket});
    bus.captureOutput = false;
    bus.outputFile = session->logPath;
    return SpawnChild(&session->bus, bus) &&
           WaitUntil([&] { return IsSocket(socket); }, [&] { return Running(&session->bus); },
                     kStartTimeout);
}

// Starts the compositor (its output to the log) and waits until `ready` holds.
static bool StartCompositor(CompositorSession* session, const std::vector<std::string>& argv,
                            const std::vector<std::string>& env,
                            const std::function<bool()>& ready) {
    SpawnOptions compositor = SessionClient(*session, argv, env);
    compositor.captureOutput = false;
    compositor.outputFile = session->logPath;
    return SpawnChild(&session->process, compositor) &&
           WaitUntil(
               ready, [&] { return Running(&session->process); }, kStartTimeout);
}

// The file mutter writes Xwayland's cookie into, $XDG_RUNTIME_DIR/.mutter-Xwaylandauth.XXXXXX;
// empty while there is none.
static std::string MutterXauthority(const std::string& runtimeDir) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtimeDir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".mutter-Xwaylandauth.")) return entry.path().string();
    }
    return std::string();
}

// Xwayland's socket directory, which the private /tmp lacks: one that mutter would make is not
// open to all, and mutter gives up on it.
static bool MakeXSocketDirectory() {
    const char* dir = "/tmp/.X11-unix";
    return (mkdir(dir, 01777) == 0 || errno == EEXIST) && chmod(dir, 01777) == 0;
}

// Starts mutter or gnome-shell (`program`, which takes mutter's options) headless and waits until
// its Wayland socket is there, its idle monitor answers and `ready` holds.
static bool StartMutterProgram(CompositorSession* session, const std::string& dir,
                               const std::string& program, int width, int height, bool xwayland,
                               const std::function<bool()>& ready) {
    session->logPath = dir + "/" + program + ".log";
    session->waylandDisplay = "wayland-test";
    session->env.push_back("WAYLAND_DISPLAY=" + session->waylandDisplay);
    if (xwayland && !MakeXSocketDirectory()) return false;
    // No key repeat: on a loaded machine a key's release sent through the input API can come
    // later than the repeat delay, and the terminal would repeat the key. GSettings read from a
    // key file in the user's home, as the test writes it.
    const std::string settings = session->user.home + "/.config/glib-2.0/settings";
    if (!MakeDirectories(settings) ||
        !WriteFile(settings + "/keyfile",
                   "[org/gnome/desktop/peripherals/keyboard]\nrepeat=false\n")) {
        return false;
    }
    for (const std::string& made :
         {session->user.home + "/.config", session->user.home + "/.config/glib-2.0", settings,
          settings + "/keyfile"}) {
        if (chown(made.c_str(), session->user.uid, session->user.gid) != 0) return false;
    }
    std::string xauthority;
    auto started = [&] {
        if (xwayland) {
            xauthority = MutterXauthority(session->user.runtimeDir);
            if (xauthority.empty() || !IsSocket("/tmp/.X11-unix/X0")) return false;
        }
        return IsSocket(session->user.runtimeDir + "/" + session->waylandDisplay) &&
               RunToEnd(SessionClient(*session, {"dbus-send", "--session", "--print-reply",
                                                 "--dest=org.gnome.Mutter.IdleMonitor",
                                                 "/org/gnome/Mutter/IdleMonitor/Core",
                                                 "org.gnome.Mutter.IdleMonitor.GetIdletime"}),
                        kCommandTimeout) &&
               ready();
    };
    std::vector<std::string> argv = {program,
                                     "--wayland",
                                     "--headless",
                                     "--sm-disable",
                                     "--virtual-monitor",
                                     std::to_string(width) + "x" + std::to_string(height),
                                     "--wayland-display",
                                     session->waylandDisplay};
    if (!xwayland) argv.push_back("--no-x11");
    if (!StartSessionBus(session) ||
        !StartCompositor(session, argv, {"GSETTINGS_BACKEND=keyfile"}, started)) {
        return false;
    }
    if (xwayland) {
        session->env.push_back("DISPLAY=:0");
        session->env.push_back("XAUTHORITY=" + xauthority);
    }
    return true;
}

bool StartMutter(CompositorSession* session, const std::string& dir, int width, int height,
                 bool xwayland) {
    session->env.clear();
    return StartMutterProgram(session, dir, "mutter", width, height, xwayland, [] { return true; });
}

// Runs dbus-send on the session bus with these arguments; its output in *out.
static bool SessionBusSend(const CompositorSession& session, const std::vector<std::string>& args,
                           std::string* out = nullptr) {
    std::vector<std::string> argv = {"dbus-send", "--session", "--print-reply"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunToEnd(SessionClient(session, argv), kCommandTimeout, out);
}

bool GnomeShellOverviewOpen(const CompositorSession& session, bool* open) {
    std::string reply;
    if (!SessionBusSend(
            session,
            {"--dest=org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties.Get",
             "string:org.gnome.Shell", "string:OverviewActive"},
            &reply)) {
        return false;
    }
    *open = reply.find("boolean true") != std::string::npos;
    return true;
}

bool StartGnomeShell(CompositorSession* session, const std::string& dir, int width, int height) {
    // A session bus's configuration serves as the stand-in system bus.
    const std::string systemSocket = session->user.runtimeDir + "/system_bus";
    SpawnOptions bus = AsUser(session->user, {"dbus-daemon", "--session", "--nofork",
                                              "--address=unix:path=" + systemSocket});
    bus.captureOutput = false;
    bus.outputFile = dir + "/system-bus.log";
    if (!SpawnChild(&session->systemBus, bus) ||
        !WaitUntil([&] { return IsSocket(systemSocket); },
                   [&] { return Running(&session->systemBus); }, kStartTimeout)) {
        return false;
    }
    session->env = {"DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + systemSocket};
    // It opens the overview once it has started up.
    auto overviewOpened = [&] {
        bool open = false;
        return GnomeShellOverviewOpen(*session, &open) && open;
    };
    return StartMutterProgram(session, dir, "gnome-shell", width, height, true, overviewOpened);
}

bool XwaylandDisplayFromLog(const std::string& log, std::string* name) {
    static constexpr std::string_view kListening = "xserver listening on display ";
    const size_t at = log.find(kListening);
    if (at == std::string::npos) return false;
    const size_t start = at + kListening.size();
    const size_t end = log.find('\n', start);
    if (end == std::string::npos) return false;
    *name = log.substr(start, end - start);
    return !name->empty();
}

// An RGB colour as six hexadecimal digits.
static std::string HexColour(uint32_t rgb) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06x", static_cast<unsigned>(rgb & 0xFFFFFF));
    return digits;
}

bool StartWeston(CompositorSession* session, const std::string& dir,
                 const std::string& outerDisplay, int width, int height) {
    session->logPath = dir + "/weston.log";
    session->waylandDisplay = "wayland-weston";
    session->env = {"WAYLAND_DISPLAY=" + session->waylandDisplay};
    const std::string configPath = dir + "/weston.ini";
    if (!MakeXSocketDirectory() || !WriteFile(configPath,
                                              "[shell]\npanel-position=none\nbackground-image=\n"
                                              "background-color=0xff" +
                                                  HexColour(kWestonBackground) + "\n")) {
        return false;
    }
    std::string xwayland;
    auto ready = [&] {
        return IsSocket(session->user.runtimeDir + "/" + session->waylandDisplay) &&
               XwaylandDisplayFromLog(ReadText(session->logPath), &xwayland);
    };
    if (!StartCompositor(
            session,
            {"weston", "--config=" + configPath, "--backend=x11-backend.so", "--use-pixman",
             "--xwayland", "--width=" + std::to_string(width), "--height=" + std::to_string(height),
             "--socket=" + session->waylandDisplay},
            {"DISPLAY=" + outerDisplay}, ready)) {
        return false;
    }
    session->env.push_back("DISPLAY=" + xwayland);
    return true;
}

bool StartKwin(CompositorSession* session, const std::string& dir, int width, int height) {
    session->logPath = dir + "/kwin.log";
    session->waylandDisplay = "wayland-test";
    session->env = {"WAYLAND_DISPLAY=" + session->waylandDisplay,
                    "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1"};
    // The installed binary has file capabilities, and exec refuses it to a process without
    // them; a plain copy runs.
    const std::string kwin = dir + "/kwin_wayland";
    std::ifstream original(session->user.root + "/usr/bin/kwin_wayland", std::ios::binary);
    std::ofstream copy(kwin, std::ios::binary);
    copy << original.rdbuf();
    copy.close();
    auto ready = [&] {
        return IsSocket(session->user.runtimeDir + "/" + session->waylandDisplay) &&
               RunToEnd(SessionClient(*session, {"wayland-info"}), kCommandTimeout);
    };
    return copy && chmod(kwin.c_str(), 0755) == 0 && StartSessionBus(session) &&
           StartCompositor(session,
                           {kwin, "--virtual", "--width", std::to_string(width), "--height",
                            std::to_string(height), "--socket", session->waylandDisplay,
                            "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"},
                           // What scripts print (KwinWindows) goes to the log.
                           {"QT_QPA_PLATFORM=wayland", "QT_LOGGING_RULES=js=true"}, ready);
}

void StopCompositor(CompositorSession* session) {
    StopChild(&session->process, kStopGrace);
    StopChild(&session->bus, kStopGrace);
    StopChild(&session->systemBus, kStopGrace);
}

SpawnOptions SessionClient(const CompositorSession& session, const std::vector<std::string>& argv,
                           const std::vector<std::string>& env) {
    std::vector<std::string> all = session.env;
    all.insert(all.end(), env.begin(), env.end());
    return AsUser(session.user, argv, all);
}

bool SwayMsg(const CompositorSession& session, const std::vector<std::string>& args,
             std::string* out) {
    std::vector<std::string> argv = {"swaymsg"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunToEnd(SessionClient(session, argv), kCommandTimeout, out);
}

bool QuerySwayTree(const CompositorSession& session, std::string_view filter, std::string* out) {
    // jq reads the tree from a pipe; the filter is an argument, never part of the shell text.
    const SpawnOptions options = SessionClient(
        session, {"sh", "-c", "swaymsg -r -t get_tree | jq -r \"$1\"", "sh", std::string(filter)});
    if (!RunToEnd(options, kCommandTimeout, out)) return false;
    while (!out->empty() && out->back() == '\n') out->pop_back();
    return true;
}

// The windows called `name`, by app_id or X class, that are shown.
static std::string WindowFilter(std::string_view name) {
    return "[.. | objects | select((.app_id? // .window_properties?.class?) == \"" +
           std::string(name) + "\" and .visible? == true)]";
}

bool WaitForSwayWindow(CompositorSession* session, std::string_view name, Millis timeout) {
    const std::string filter = WindowFilter(name) + " | length";
    auto shown = [&] {
        std::string count;
        return QuerySwayTree(*session, filter, &count) && count != "0";
    };
    return WaitUntil(
        shown, [&] { return Running(&session->process); }, timeout);
}

bool SwayWindowRect(const CompositorSession& session, std::string_view name, OutputRect* rect) {
    std::string text;
    const std::string filter =
        WindowFilter(name) + " | first | .rect | \"\\(.x) \\(.y) \\(.width) \\(.height)\"";
    return QuerySwayTree(session, filter, &text) &&
           std::sscanf(text.c_str(), "%d %d %d %d", &rect->x, &rect->y, &rect->width,
                       &rect->height) == 4;
}

bool TypeText(const CompositorSession& session, std::string_view text,
              const std::vector<std::string>& keys) {
    std::vector<std::string> argv = {"wtype", "-s", "100", std::string(text)};
    for (const std::string& key : keys) {
        argv.push_back("-k");
        argv.push_back(key);
    }
    return RunToEnd(SessionClient(session, argv), kCommandTimeout);
}

bool MovePointer(const CompositorSession& session, int x, int y) {
    return SwayMsg(session,
                   {"seat", "seat0", "cursor", "set", std::to_string(x), std::to_string(y)});
}

bool ClickPointer(const CompositorSession& session, int button) {
    const std::string name = "button" + std::to_string(button);
    return SwayMsg(session, {"seat", "seat0", "cursor", "press", name}) &&
           SwayMsg(session, {"seat", "seat0", "cursor", "release", name});
}

bool WlrctlMovePointer(const CompositorSession& session, int x, int y) {
    // The compositor keeps the pointer on its outputs: a long way up and left is the top left.
    return RunToEnd(SessionClient(session, {"wlrctl", "pointer", "move", "-100000", "-100000"}),
                    kCommandTimeout) &&
           RunToEnd(SessionClient(session, {"wlrctl", "pointer", "move", std::to_string(x),
                                            std::to_string(y)}),
                    kCommandTimeout);
}

bool WlrctlClick(const CompositorSession& session) {
    return RunToEnd(SessionClient(session, {"wlrctl", "pointer", "click", "left"}),
                    kCommandTimeout);
}

static bool KwinFakeInput(const CompositorSession& session, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {KWIN_FAKE_INPUT_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunToEnd(SessionClient(session, argv), kCommandTimeout);
}

static bool KwinFakeInput(const CompositorSession& session, const char* kind, int count) {
    return KwinFakeInput(session, {kind, std::to_string(count)});
}

bool FakeInputType(const CompositorSession& session, std::string_view text) {
    return KwinFakeInput(session, {"type", std::string(text)});
}

bool FakeInputArrow(const CompositorSession& session, bool up) {
    return KwinFakeInput(session, {"key", up ? "up" : "down"});
}

bool FakeInputMovePointer(const CompositorSession& session, int x, int y) {
    return KwinFakeInput(session, {"move", std::to_string(x), std::to_string(y)});
}

bool FakeInputClick(const CompositorSession& session) { return KwinFakeInput(session, {"click"}); }

bool KwinWindows(const CompositorSession& session, std::vector<KwinWindow>* windows) {
    // Each listing is a script of its own name, and marks the lines it prints with that name.
    static int listings = 0;
    const std::string name = "busybar-test-" + std::to_string(++listings);
    const std::string path = session.user.home + "/" + name + ".js";
    if (!WriteFile(path,
                   "for (const w of workspace.windowList()) {\n"
                   "    const g = w.frameGeometry;\n"
                   "    print('" +
                       name +
                       "', w.resourceClass, Math.round(g.x), Math.round(g.y),\n"
                       "          Math.round(g.width), Math.round(g.height),\n"
                       "          w === workspace.activeWindow ? 1 : 0);\n"
                       "}\n"
                       "print('" +
                       name + "', 'end');\n")) {
        return false;
    }
    auto call = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"dbus-send", "--session", "--print-reply",
                                         "--dest=org.kde.KWin"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunToEnd(SessionClient(session, argv), kCommandTimeout);
    };
    if (!call({"/Scripting", "org.kde.kwin.Scripting.loadScript", "string:" + path,
               "string:" + name}) ||
        !call({"/Scripting", "org.kde.kwin.Scripting.start"})) {
        return false;
    }
    // kwin writes "js: NAME CLASS X Y WIDTH HEIGHT ACTIVE" for each window, then "js: NAME end".
    const std::string mark = "js: " + name + " ";
    std::string log;
    auto printed = [&] {
        log = ReadText(session.logPath);
        return log.find(mark + "end\n") != std::string::npos;
    };
    if (!WaitUntil(
            printed, [] { return true; }, kCommandTimeout))
        return false;
    windows->clear();
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        char resourceClass[128] = {};
        KwinWindow window;
        int active = 0;
        if (std::sscanf(log.c_str() + at + mark.size(), "%127s %d %d %d %d %d", resourceClass,
                        &window.rect.x, &window.rect.y, &window.rect.width, &window.rect.height,
                        &active) == 6) {
            window.resourceClass = resourceClass;
            window.active = active != 0;
            windows->push_back(window);
        }
    }
    return true;
}

bool FakeInputKeys(const CompositorSession& session, int count) {
    return KwinFakeInput(session, "keys", count);
}

bool FakeInputMotion(const CompositorSession& session, int count) {
    return KwinFakeInput(session, "motion", count);
}

static bool RemoteDesktopInput(const CompositorSession& session, const char* kind, int count) {
    return RunToEnd(
        SessionClient(session, {REMOTE_DESKTOP_INPUT_PATH, kind, std::to_string(count)}),
        kCommandTimeout);
}

bool RemoteDesktopKeys(const CompositorSession& session, int count) {
    return RemoteDesktopInput(session, "keys", count);
}

bool RemoteDesktopMotion(const CompositorSession& session, int count) {
    return RemoteDesktopInput(session, "motion", count);
}

bool RemoteDesktopSteps(const CompositorSession& session, const std::vector<std::string>& steps) {
    std::vector<std::string> argv = {REMOTE_DESKTOP_INPUT_PATH, "steps"};
    argv.insert(argv.end(), steps.begin(), steps.end());
    return RunToEnd(SessionClient(session, argv), kCommandTimeout);
}

bool OpenRemoteDesktop(const CompositorSession& session, RemoteDesktop* remote) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    SpawnOptions options = SessionClient(session, {REMOTE_DESKTOP_INPUT_PATH, "steps", "-"});
    options.passFd = pipeFds[0];
    const bool spawned = SpawnChild(&remote->process, options);
    close(pipeFds[0]);
    remote->steps = pipeFds[1];
    return spawned;
}

bool RemoteDesktopStep(RemoteDesktop* remote, const std::string& step) {
    const std::string line = step + "\n";
    std::string sent;
    return write(remote->steps, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
           ReadLine(&remote->process, Stream::kOut, &sent, kCommandTimeout) && sent == "sent";
}

bool CloseRemoteDesktop(RemoteDesktop* remote) {
    if (remote->steps >= 0) close(remote->steps);
    remote->steps = -1;
    const ChildEnd end = WaitChild(&remote->process, kCommandTimeout);
    EndChild(&remote->process);
    return end.kind == ChildEnd::kExited && end.code == 0;
}

// Reads a binary PPM (P6, maxval 255) as grim writes it.
static bool ReadPpm(const std::string& path, Image* image) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    file >> magic >> image->width >> image->height >> maxValue;
    file.get();
    if (!file || magic != "P6" || maxValue != 255 || image->width <= 0 || image->height <= 0) {
        return false;
    }
    const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    std::vector<unsigned char> bytes(count * 3);
    if (!file.read(reinterpret_cast<char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()))) {
        return false;
    }
    image->pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        image->pixels[i] = uint32_t{bytes[3 * i]} << 16 | uint32_t{bytes[3 * i + 1]} << 8 |
                           uint32_t{bytes[3 * i + 2]};
    }
    return true;
}

bool Screenshot(const CompositorSession& session, const OutputRect& rect, Image* image) {
    const std::string path = session.user.home + "/screenshot.ppm";
    const std::string geometry = std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
                                 std::to_string(rect.width) + "x" + std::to_string(rect.height);
    return RunToEnd(SessionClient(session, {"grim", "-t", "ppm", "-g", geometry, path}),
                    kCommandTimeout) &&
           ReadPpm(path, image);
}
