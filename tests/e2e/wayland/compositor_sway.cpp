// sway headless, nested in another sway, asked through its IPC (swaymsg), its tree read with jq,
// its pointer moved and clicked through its seat; and sway's driver.
#include <sys/stat.h>  // for chmod

#include <cstdint>
#include <cstdio>  // for std::sscanf
#include <fstream>

#include "compositor_driver.h"
#include "compositor_start.h"
#include "text_file.h"  // for MakeDirectories, WriteFile

// The name libwayland gives the next compositor of the runtime directory: the first
// wayland-N, from 1, whose socket is not there.
static std::string NextWaylandDisplay(const std::string& runtimeDir) {
    int number = 1;
    while (IsSocket(runtimeDir + "/wayland-" + std::to_string(number))) ++number;
    return "wayland-" + std::to_string(number);
}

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

// The IPC socket of the sway the session runs, which carries its pid.
static std::string SwayIpcSocket(const CompositorSession& session) {
    return session.user.runtimeDir + "/sway-ipc." + std::to_string(session.user.uid) + "." +
           std::to_string(session.process.pid) + ".sock";
}

// Waits until sway listens on its sockets (and its Xwayland's, with `xwayland`) and answers.
static bool WaitForSway(CompositorSession* session, const std::string& ipc, bool xwayland) {
    auto ready = [&] {
        return IsSocket(session->user.runtimeDir + "/" + session->waylandDisplay) &&
               IsSocket(ipc) && (!xwayland || IsSocket("/tmp/.X11-unix/X0")) &&
               SwayMsg(*session, {"-t", "get_version"});
    };
    return WaitUntil(
        ready, [&] { return Running(&session->process); }, kStartTimeout);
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
    // beside a sway that runs there).
    const std::string ipc = SwayIpcSocket(*session);
    session->env = {"WAYLAND_DISPLAY=" + session->waylandDisplay, "SWAYSOCK=" + ipc,
                    "XCURSOR_PATH=" + dir + "/icons", std::string("XCURSOR_THEME=") + kCursorTheme};
    if (options.xwayland) session->env.push_back("DISPLAY=:0");
    return WaitForSway(session, ipc, options.xwayland);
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
    const std::string ipc = SwayIpcSocket(*session);
    session->env = {"WAYLAND_DISPLAY=" + session->waylandDisplay, "SWAYSOCK=" + ipc};
    return WaitForSway(session, ipc, false);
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

bool MovePointer(const CompositorSession& session, int x, int y) {
    return SwayMsg(session,
                   {"seat", "seat0", "cursor", "set", std::to_string(x), std::to_string(y)});
}

bool ClickPointer(const CompositorSession& session, int button) {
    const std::string name = "button" + std::to_string(button);
    return SwayMsg(session, {"seat", "seat0", "cursor", "press", name}) &&
           SwayMsg(session, {"seat", "seat0", "cursor", "release", name});
}

static bool SwayStart(DrivenCompositor* run, const std::string& dir, std::string* why) {
    SwayOptions options;
    options.width = run->width;
    options.height = run->height;
    if (!StartSway(run->session, dir, options)) {
        *why = DidNotStart(*run->session);
        return false;
    }
    // A seat without input devices has no pointer, and no client would see a click.
    return HoldPointerDevice(run, {VIRTUAL_POINTER_PATH}, why);
}

static bool SwayMovePointer(DrivenCompositor* run, int x, int y) {
    return MovePointer(*run->session, x, y);
}

static bool SwayClick(DrivenCompositor* run) { return ClickPointer(*run->session, 1); }

const CompositorDriver kSwayDriver = {
    .start = SwayStart,
    .type = WtypeType,
    .tapUp = WtypeTapUp,
    .movePointer = SwayMovePointer,
    .click = SwayClick,
    .screenshot = GrimScreenshot,
    .windowImage = nullptr,
    .busybarWindows = nullptr,
    .virtualKeyboard = true,
};
