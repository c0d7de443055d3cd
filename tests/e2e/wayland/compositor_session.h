// A headless Wayland compositor for one test, run as the unprivileged test user in the test's
// private namespace: sway, labwc, weston, or mutter, gnome-shell or kwin on a session bus of
// their own, the environment their clients need, input injected into them and screenshots taken
// from sway. Each compositor's calls live in its own file (compositor_sway.cpp, _labwc, _kwin,
// _weston, _mutter, which has gnome-shell too), what they share in compositor_session.cpp.
// Everything started here is ended by its pid.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "screen_image.h"
#include "wayland_user.h"

struct SwayOptions {
    int width = 1024;
    int height = 768;
    bool xwayland = false;              // X clients through Xwayland (on display :0)
    std::vector<std::string> commands;  // further lines of the configuration
};

struct CompositorSession {
    WaylandUser user;
    Child process;
    Child bus;                     // the session bus, for a compositor that needs one
    Child systemBus;               // a stand-in system bus (gnome-shell)
    std::string logPath;           // the compositor's own messages
    std::string waylandDisplay;    // the socket's name in the user's runtime directory
    std::vector<std::string> env;  // "NAME=value" entries a client of the session needs
};

// Each Start... runs the compositor as session->user, whose directories MakeWaylandUser has
// made in `dir`, and puts its configuration and log there too.

// Starts sway headless and waits until it answers on its IPC socket and, with Xwayland, until the X
// socket is there. False if it did not come up; the log then says why. A second sway of the same
// user (session->user copied from the first) takes the next socket name, wayland-2.
bool StartSway(CompositorSession* session, const std::string& dir, const SwayOptions& options);

// Starts a sway nested in `outer` (its wayland backend, as the same user): each of its outputs
// is a window of the outer sway, and closing that window removes the output. Its first output
// is WL-1; `swaymsg create_output` adds WL-2, WL-3 and so on. Waits until it answers.
bool StartNestedSway(CompositorSession* session, const CompositorSession& outer,
                     const std::string& dir);

// Starts mutter headless with one virtual monitor, on a session bus of its own (at
// $XDG_RUNTIME_DIR/bus, where sd-bus looks too), and waits until its Wayland socket is there
// and its idle monitor answers on the bus. With `xwayland` it runs its Xwayland on display :0
// as a GNOME session does, waits for it too and gives its clients DISPLAY and the XAUTHORITY
// file that mutter writes; without, it runs no X at all.
bool StartMutter(CompositorSession* session, const std::string& dir, int width, int height,
                 bool xwayland = false);

// The display weston's Xwayland listens on, from the line weston logs as it sets it up.
bool XwaylandDisplayFromLog(const std::string& log, std::string* name);

// Starts kwin headless (a plain copy of it, in `dir`, from the user's root when it has one) with
// one virtual output, on a session bus of its own, accepting fake input from any client, and waits
// until a client can list its globals.
bool StartKwin(CompositorSession* session, const std::string& dir, int width, int height);

// Ends the compositor and its buses by their pids (SIGTERM, then SIGKILL after a grace period)
// and reaps them.
void StopCompositor(CompositorSession* session);

// The options that start a client of the session as the test user, with the session's
// environment and `env` on top.
SpawnOptions SessionClient(const CompositorSession& session, const std::vector<std::string>& argv,
                           const std::vector<std::string>& env = {});

// Runs `swaymsg ARGS` to its end; its output in *out. False when it failed.
bool SwayMsg(const CompositorSession& session, const std::vector<std::string>& args,
             std::string* out = nullptr);

// Evaluates a jq filter on sway's tree of outputs, workspaces and windows (`swaymsg -t
// get_tree`); its raw output, trailing newline removed, in *out.
bool QuerySwayTree(const CompositorSession& session, std::string_view filter, std::string* out);

// Waits until the tree holds a window whose app_id (native Wayland clients) or X class is
// `name`, and is mapped. False at the deadline.
bool WaitForSwayWindow(CompositorSession* session, std::string_view name, Millis timeout);

// Where that window is on the output, top left origin, as sway laid it out.
struct OutputRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
bool SwayWindowRect(const CompositorSession& session, std::string_view name, OutputRect* rect);

// Types text into the focused window through the virtual-keyboard protocol (wtype), after a
// pause of 100 ms: without it the first key is lost now and then. `keys` are named keys (as
// xkbcommon names them, "Return") pressed and released after the text.
bool TypeText(const CompositorSession& session, std::string_view text,
              const std::vector<std::string>& keys = {});

// Moves sway's pointer to a place on the output, and presses and releases a button there.
bool MovePointer(const CompositorSession& session, int x, int y);
bool ClickPointer(const CompositorSession& session, int button);

// Taps a key `count` times, or moves the pointer by a pixel `count` times, through mutter's
// RemoteDesktop D-Bus API (remote_desktop_input).
bool RemoteDesktopKeys(const CompositorSession& session, int count);
bool RemoteDesktopMotion(const CompositorSession& session, int count);
// One session of that API kept open, so that a test can look at what each step did before it
// sends the next one (a pointer that has reached a window, say) within the same session: its
// steps are remote_desktop_input's ("key=0x71", "move=DX,DY", "press=272", "release=272",
// "wait=MS"). Pointer buttons reach X clients only from a session that has itself moved the
// pointer onto their window.
struct RemoteDesktop {
    Child process;
    int steps = -1;  // where the steps are written
};
bool OpenRemoteDesktop(const CompositorSession& session, RemoteDesktop* remote);
// Sends one step and waits until it has been sent.
bool RemoteDesktopStep(RemoteDesktop* remote, const std::string& step);
// Ends the session; true when everything was sent.
bool CloseRemoteDesktop(RemoteDesktop* remote);

// Taps a key `count` times, or moves the pointer by a pixel `count` times, through kwin's
// org_kde_kwin_fake_input (kwin_fake_input): kwin has no virtual-keyboard protocol for wtype.
bool FakeInputKeys(const CompositorSession& session, int count);
bool FakeInputMotion(const CompositorSession& session, int count);
// Types small letters, spaces and newlines (Return); puts the pointer at a place on the output;
// clicks the left button where it is; all through org_kde_kwin_fake_input.
bool FakeInputType(const CompositorSession& session, std::string_view text);
bool FakeInputMovePointer(const CompositorSession& session, int x, int y);
bool FakeInputClick(const CompositorSession& session);

// A part of the output as shown, read with grim through the screencopy protocol.
bool Screenshot(const CompositorSession& session, const OutputRect& rect, Image* image);
