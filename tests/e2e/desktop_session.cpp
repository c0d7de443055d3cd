// Real window managers from Debian on the test's Xvfb, each with a private home, configuration
// and session bus.
#include "desktop_session.h"

#include <fcntl.h>   // for O_CLOEXEC
#include <poll.h>    // for poll
#include <unistd.h>  // for pipe2, read, close

#include <algorithm>  // for std::find
#include <chrono>
#include <cstdio>  // for snprintf

#include "desktop_state.h"
#include "text_file.h"
#include "wait_until.h"
#include "x_server.h"

using Clock = std::chrono::steady_clock;

// Long enough for kwin or mutter to start with software rendering on a busy machine.
constexpr Millis kDesktopTimeout{30'000};
constexpr Millis kToolTimeout{10'000};

// A panel at the bottom, 30 pixels high, the whole width, with a task list.
constexpr char kXfcePanelConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="tasklist"/>
  </property>
</channel>
)";

// Two workspaces; kwin has one unless told.
constexpr char kKwinConfig[] = "[Desktops]\nNumber=2\nRows=1\n";

// Reads one line from the descriptor, waiting up to `timeout`.
static bool ReadLineFrom(int fd, std::string* line, Millis timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    line->clear();
    while (line->find('\n') == std::string::npos) {
        const Millis left = std::chrono::ceil<Millis>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        line->append(buffer, static_cast<size_t>(n));
    }
    line->resize(line->find('\n'));
    return true;
}

bool DesktopTest::StartSessionBus() {
    int addressPipe[2];
    if (pipe2(addressPipe, O_CLOEXEC) != 0) return false;
    SpawnOptions options;
    options.argv = {"dbus-daemon", "--session",         "--nofork",
                    "--nopidfile", "--print-address=3", "--address=unix:path=" + home_ + "/bus"};
    // The services it starts (xfconfd) get its environment: the private home, too.
    options.env = env_;
    options.captureOutput = false;
    options.outputFile = home_ + "/dbus.log";
    options.passFd = addressPipe[1];
    Child* bus = Spawn(options);
    close(addressPipe[1]);
    std::string address;
    const bool ready = bus != nullptr && ReadLineFrom(addressPipe[0], &address, kToolTimeout);
    close(addressPipe[0]);
    if (!ready) {
        ADD_FAILURE() << "the session bus did not start: " << ReadText(home_ + "/dbus.log");
        return false;
    }
    env_.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
    return true;
}

// The panels reserve their space a little after the window manager is up: xfce4-panel sets a
// strut, fluxbox's toolbar and icewm's task bar show only in _NET_WORKAREA.
bool DesktopTest::WaitForPanel(Child* wm) {
    auto reserved = [&] {
        Rect area;
        return ReadWorkAreaProperty(&display, &area) && area.height < display.height &&
               (wm_ != WindowManager::kXfwm4 || !FindStruts(&display).empty());
    };
    return WaitUntil(
               [&] { return reserved() || WaitChild(wm, Millis(0)).kind != ChildEnd::kRunning; },
               kDesktopTimeout) &&
           reserved();
}

bool DesktopTest::StartDesktop(WindowManager wm) {
    wm_ = wm;
    home_ = tempDir + "/home";
    if (!MakeDirectories(home_)) {
        ADD_FAILURE() << "cannot make " << home_;
        return false;
    }
    env_ = {"HOME=" + home_, "XDG_CONFIG_HOME=" + home_ + "/.config",
            "XDG_CACHE_HOME=" + home_ + "/.cache", "XDG_DATA_HOME=" + home_ + "/.local/share",
            "XDG_RUNTIME_DIR=" + runtimeDir,
            // No accessibility bus for the GTK programs.
            "NO_AT_BRIDGE=1",
            // Never the user's own session bus; managers that need one get a private one.
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home_ + "/no-bus"};
    // A desktop's monitor is its primary one; Xvfb's is not, and mutter keeps the windows of
    // monitors other than the primary on every workspace.
    if (!RunTool({"xrandr", "--output", "screen", "--primary"})) return false;
    std::vector<std::string> argv;
    bool written = true;
    switch (wm) {
        case WindowManager::kOpenbox:
            argv = {"openbox", "--sm-disable"};
            break;
        case WindowManager::kFluxbox:
            // Without a background fbsetbg would show a message window about the wallpaper.
            written = WriteFile(home_ + "/.fluxbox/overlay", "background: none\n");
            argv = {"fluxbox"};
            break;
        case WindowManager::kXfwm4:
            written = WriteFile(home_ + "/.config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml",
                                kXfcePanelConfig);
            argv = {"xfwm4", "--sm-client-disable"};
            break;
        case WindowManager::kIcewm:
            argv = {"icewm"};
            break;
        case WindowManager::kI3:
            // No bar; the IPC socket in the test's directory, for switching workspaces.
            i3Socket_ = home_ + "/i3.sock";
            written = WriteFile(home_ + "/i3.config",
                                "# i3 config file (v4)\n"
                                "font pango:monospace 8\n"
                                "ipc-socket " +
                                    i3Socket_ +
                                    "\n"
                                    "floating_minimum_size -1 x -1\n"
                                    "floating_maximum_size -1 x -1\n");
            argv = {"i3", "-c", home_ + "/i3.config"};
            break;
        case WindowManager::kMutter:
            argv = {"mutter", "--x11", "--replace", "--sm-disable"};
            break;
        case WindowManager::kKwin:
            written = WriteFile(home_ + "/.config/kwinrc", kKwinConfig);
            argv = {"kwin_x11", "--replace"};
            break;
    }
    if (!written) {
        ADD_FAILURE() << "cannot write the window manager's configuration in " << home_;
        return false;
    }
    if ((wm == WindowManager::kXfwm4 || wm == WindowManager::kMutter) && !StartSessionBus()) {
        return false;
    }
    const std::string log = home_ + "/wm.log";
    SpawnOptions options;
    options.argv = argv;
    options.env = env_;
    options.captureOutput = false;
    options.outputFile = log;
    Child* manager = Spawn(options);
    if (manager == nullptr) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return false;
    }
    if (!WaitUntilManaging(&display, manager, kDesktopTimeout)) {
        ADD_FAILURE() << argv[0] << " did not start managing the screen; it "
                      << DescribeEnd(WaitChild(manager, Millis(0))) << ", its messages:\n"
                      << ReadText(log);
        return false;
    }
    if (wm == WindowManager::kXfwm4) {
        options.argv = {"xfce4-panel", "--sm-client-disable"};
        options.outputFile = home_ + "/panel.log";
        Child* panel = Spawn(options);
        if (panel == nullptr || !WaitForPanel(panel)) {
            ADD_FAILURE() << "xfce4-panel reserved no space; its messages:\n"
                          << ReadText(home_ + "/panel.log");
            return false;
        }
    } else if ((wm == WindowManager::kFluxbox || wm == WindowManager::kIcewm) &&
               !WaitForPanel(manager)) {
        ADD_FAILURE() << argv[0] << "'s panel reserved no space; its messages:\n" << ReadText(log);
        return false;
    }
    return true;
}

bool DesktopTest::RunTool(const std::vector<std::string>& argv) {
    SpawnOptions options;
    options.argv = argv;
    options.env = env_;
    Child* tool = Spawn(options);
    if (tool == nullptr) return false;
    const ChildEnd end = WaitChild(tool, kToolTimeout);
    if (end.kind != ChildEnd::kExited || end.code != 0) {
        ADD_FAILURE() << argv[0] << " " << DescribeEnd(end) << ", stderr:\n"
                      << LinesSoFar(*tool, Stream::kErr);
        return false;
    }
    return true;
}

bool DesktopTest::StartTarget(uint32_t rgb, const std::string& geometry, TargetWindow* target) {
    const std::vector<uint32_t> before = FindWindowsByClass(&display, "e2e_target", "E2eTarget");
    char colour[8];
    snprintf(colour, sizeof colour, "%06X", rgb & 0xFFFFFFu);
    target->process = StartTargetClient({"--echo", "--colour", colour, "--geometry", geometry});
    if (target->process == nullptr) return false;
    for (uint32_t window : FindWindowsByClass(&display, "e2e_target", "E2eTarget")) {
        if (std::find(before.begin(), before.end(), window) == before.end()) {
            target->window = window;
        }
    }
    if (target->window == 0) ADD_FAILURE() << "the target client's window is not there";
    return target->window != 0;
}

Rect DesktopTest::OuterRect(uint32_t window) {
    WindowPlace place;
    if (!QueryWindowPlace(&display, window, &place)) return Rect{};
    return Rect{place.OuterX(), place.OuterY(), place.OuterWidth(), place.OuterHeight()};
}

Rect DesktopTest::WaitForPlace(uint32_t window, const Rect& expected, Millis timeout) {
    Rect seen;
    WaitUntil(
        [&] {
            seen = OuterRect(window);
            return seen == expected;
        },
        timeout);
    return seen;
}

bool DesktopTest::WaitForPlacementAgain(const BusybarSession& bar, const std::string& sizeLine,
                                        Millis timeout, std::string* placeLine) {
    const bool written =
        WaitForLine(bar.process, Stream::kErr, sizeLine, timeout) &&
        WaitForLine(bar.process, Stream::kErr, "Window to be created at: ", timeout, placeLine);
    EXPECT_TRUE(written) << "no new placement lines; stderr:\n"
                         << LinesSoFar(*bar.process, Stream::kErr);
    return written;
}

bool DesktopTest::SwitchWorkspace() {
    const int before = CurrentDesktop(&display);
    // i3 numbers only the workspaces that exist; its own command makes the second one.
    const bool asked = wm_ == WindowManager::kI3
                           ? RunTool({"i3-msg", "-s", i3Socket_, "workspace", "2"})
                           : RequestDesktop(&display, 1);
    return asked && WaitUntil([&] { return CurrentDesktop(&display) != before; }, kToolTimeout);
}
