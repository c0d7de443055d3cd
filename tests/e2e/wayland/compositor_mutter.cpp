// mutter and gnome-shell (mutter with GNOME's shell) headless on a session bus of their own,
// their input through the RemoteDesktop D-Bus API (remote_desktop_input); and their drivers,
// for which busybar is an X window of their Xwayland, read there.
#include <fcntl.h>   // for O_CLOEXEC
#include <stdlib.h>  // for setenv
#include <unistd.h>  // for pipe2, write, close, chown

#include <cstdio>  // for std::snprintf
#include <filesystem>

#include "compositor_driver.h"
#include "compositor_start.h"
#include "text_file.h"   // for MakeDirectories, WriteFile
#include "wait_until.h"  // for WaitUntil without a process to watch

constexpr Millis kShownTimeout{20'000};
// The left button, as evdev numbers it.
constexpr int kLeftButton = 272;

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

// Whether gnome-shell shows its overview, as it says on the session bus.
static bool GnomeShellOverviewOpen(const CompositorSession& session, bool* open) {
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

// Starts gnome-shell headless as StartMutter starts mutter with its Xwayland, with a stand-in
// system bus as well (without one it dies at start), and waits until it has opened the overview
// at the end of its start-up (Escape closes it; until then keys go to its search). Its top bar
// reserves the output's top 32 rows, and its top left corner opens the overview again.
static bool StartGnomeShell(CompositorSession* session, const std::string& dir, int width,
                            int height) {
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

// Readies what drives the session: Xwayland's cookie for the test's own connection to it, and
// one session of the input API.
static bool ConnectMutterInput(DrivenCompositor* run, std::string* why) {
    for (const std::string& entry : run->session->env) {
        if (entry.starts_with("XAUTHORITY=") && setenv("XAUTHORITY", entry.c_str() + 11, 1) != 0) {
            *why = "has an XAUTHORITY the test cannot take";
            return false;
        }
    }
    if (!ConnectDisplay(&run->xwayland, ":0")) {
        *why = "has an Xwayland the test cannot connect to";
        return false;
    }
    if (!OpenRemoteDesktop(*run->session, &run->remote)) {
        *why = "has no session of its input API";
        return false;
    }
    return true;
}

static bool MutterStart(DrivenCompositor* run, const std::string& dir, std::string* why) {
    if (!StartMutter(run->session, dir, run->width, run->height, /*xwayland=*/true)) {
        *why = DidNotStart(*run->session);
        return false;
    }
    return ConnectMutterInput(run, why);
}

static bool TapKeysyms(DrivenCompositor* run, const std::vector<uint32_t>& keysyms) {
    for (const uint32_t keysym : keysyms) {
        char step[16];
        std::snprintf(step, sizeof step, "key=%x", keysym);
        if (!RemoteDesktopStep(&run->remote, step)) return false;
    }
    return true;
}

static bool GnomeShellStart(DrivenCompositor* run, const std::string& dir, std::string* why) {
    if (!StartGnomeShell(run->session, dir, run->width, run->height)) {
        *why = DidNotStart(*run->session);
        return false;
    }
    if (!ConnectMutterInput(run, why)) return false;
    // Its overview, open at start, closed as a user would.
    bool open = true;
    auto closed = [&] {
        return TapKeysyms(run, {kKeysymEscape}) && GnomeShellOverviewOpen(*run->session, &open) &&
               !open;
    };
    if (!WaitUntil(closed, kShownTimeout)) {
        *why = "keeps its overview open";
        return false;
    }
    return true;
}

static bool MutterType(DrivenCompositor* run, std::string_view text) {
    return TapKeysyms(run, TextKeysyms(text));
}

static bool MutterTapUp(DrivenCompositor* run) { return TapKeysyms(run, {kKeysymUp}); }

// The input API moves the pointer only by so much: from the bottom right corner, where a move a
// long way down and right leaves it (one down and left opened gnome-shell's overview here, as its
// top left corner does).
static bool MutterMovePointer(DrivenCompositor* run, int x, int y) {
    return RemoteDesktopStep(&run->remote, "move=4000,4000") &&
           RemoteDesktopStep(&run->remote, "move=" + std::to_string(x - (run->width - 1)) + "," +
                                               std::to_string(y - (run->height - 1)));
}

static bool MutterClick(DrivenCompositor* run) {
    return RemoteDesktopStep(&run->remote, "press=" + std::to_string(kLeftButton)) &&
           RemoteDesktopStep(&run->remote, "release=" + std::to_string(kLeftButton));
}

// busybar's X windows that are shown, each with where it is.
static std::vector<std::pair<uint32_t, OutputRect>> XFrames(DrivenCompositor* run) {
    std::vector<std::pair<uint32_t, OutputRect>> frames;
    for (const uint32_t window : FindWindowsByClass(&run->xwayland, "busybar", "busybar")) {
        WindowPlace place;
        if (IsViewable(&run->xwayland, window) &&
            QueryWindowPlace(&run->xwayland, window, &place)) {
            frames.push_back({window, OutputRect{place.OuterX(), place.OuterY(), place.OuterWidth(),
                                                 place.OuterHeight()}});
        }
    }
    return frames;
}

static bool MutterWindowImage(DrivenCompositor* run, const OutputRect& rect, Image* image) {
    for (const auto& [window, place] : XFrames(run)) {
        if (place.x == rect.x && place.y == rect.y && place.width == rect.width &&
            place.height == rect.height) {
            return GrabImage(&run->xwayland, window, 0, 0, rect.width, rect.height, image);
        }
    }
    return false;
}

static bool MutterBusybarWindows(DrivenCompositor* run, std::vector<OutputRect>* windows) {
    windows->clear();
    for (const auto& [window, place] : XFrames(run)) windows->push_back(place);
    return true;
}

// mutter's and gnome-shell's drivers, which differ only in their start.
static constexpr CompositorDriver MutterDriver(decltype(CompositorDriver::start) start) {
    return {
        .start = start,
        .type = MutterType,
        .tapUp = MutterTapUp,
        .movePointer = MutterMovePointer,
        .click = MutterClick,
        .screenshot = nullptr,
        .windowImage = MutterWindowImage,
        .busybarWindows = MutterBusybarWindows,
    };
}

const CompositorDriver kMutterDriver = MutterDriver(MutterStart);
const CompositorDriver kGnomeShellDriver = MutterDriver(GnomeShellStart);
