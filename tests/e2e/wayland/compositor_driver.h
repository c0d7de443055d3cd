// A compositor as a test drives it, the same calls on every one: started, typed into, its pointer
// moved and clicked, what its output shows read back, or where it put busybar's windows. Each
// compositor's driver is a table of these calls in the compositor's own file (compositor_sway.cpp
// and so on); a call the compositor cannot serve is null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compositor_session.h"
#include "screen_image.h"
#include "x_display.h"
#include "x_server.h"

// One compositor started for a test, and what drives it.
struct DrivenCompositor {
    CompositorSession* session = nullptr;  // the test's, which the driver starts
    int width = 0;                         // the output's size
    int height = 0;
    Child pointer;          // sway, labwc, kwin: a pointer device in the seat all along
    XServer outer;          // weston: the Xvfb that shows its output and gives it its input
    XDisplay outerDisplay;  // connected to `outer`
    XDisplay xwayland;      // mutter, gnome-shell: their Xwayland, where busybar is an X window
    RemoteDesktop remote;   // mutter, gnome-shell: one session of their input API for the test
};

struct CompositorDriver {
    // Starts the compositor as run->session->user in `dir` (StartDriven), with one output of
    // run->width x run->height, and readies its input. False when something did not come up,
    // *why saying what after the compositor's name ("did not start; its messages: ...", "has no
    // virtual pointer: ...").
    bool (*start)(DrivenCompositor* run, const std::string& dir, std::string* why);
    // Types small letters, spaces and newlines (Return) into whatever has the keyboard.
    bool (*type)(DrivenCompositor* run, std::string_view text);
    // Taps the Up arrow.
    bool (*tapUp)(DrivenCompositor* run);
    // Puts the pointer at a place on the output, and clicks the left button where it is.
    bool (*movePointer)(DrivenCompositor* run, int x, int y);
    bool (*click)(DrivenCompositor* run);
    // What the output shows in the rectangle; null where nothing reads it.
    bool (*screenshot)(DrivenCompositor* run, const OutputRect& rect, Image* image);
    // The contents of the busybar window that lies exactly at the rectangle; null where there
    // is no reading it.
    bool (*windowImage)(DrivenCompositor* run, const OutputRect& rect, Image* image);
    // Where busybar's windows are, as the compositor has them; null where it does not say.
    bool (*busybarWindows)(DrivenCompositor* run, std::vector<OutputRect>* windows);
    // Whether busybar's protocol log (WAYLAND_DEBUG) says when it has the keyboard: the seat has
    // a keyboard all along. Elsewhere a keyboard comes with the test's typing, or busybar is an
    // X window.
    bool keyboardInProtocolLog = false;
    // Whether wtype types there (the virtual-keyboard protocol), as a test may run it itself.
    bool virtualKeyboard = false;
};

extern const CompositorDriver kSwayDriver;
extern const CompositorDriver kLabwcDriver;
extern const CompositorDriver kKwinDriver;
extern const CompositorDriver kWestonDriver;
extern const CompositorDriver kMutterDriver;
extern const CompositorDriver kGnomeShellDriver;

// Starts the session's compositor with the driver, its output `width` x `height`.
bool StartDriven(const CompositorDriver& driver, CompositorSession* session, const std::string& dir,
                 int width, int height, DrivenCompositor* run, std::string* why);

// Ends what the driver started beside the compositor for its input (the pointer device, the
// input API's session, the connections); true unless the input API's session failed to send
// everything. The test's end stops the compositor; the Xvfb goes after it, with EndOuterServer.
bool EndDriverInput(DrivenCompositor* run);
void EndOuterServer(DrivenCompositor* run);

// What the drivers share.

// The keysyms of Return, Up and Escape.
inline constexpr uint32_t kKeysymReturn = 0xFF0D;
inline constexpr uint32_t kKeysymUp = 0xFF52;
inline constexpr uint32_t kKeysymEscape = 0xFF1B;

// The keysyms that type the text: printable ASCII characters are their own, '\n' is Return.
std::vector<uint32_t> TextKeysyms(std::string_view text);

// Starts `argv` as the session's client in run->pointer, a device that gives the seat a pointer
// for the whole test, and waits until it says it is ready.
bool HoldPointerDevice(DrivenCompositor* run, const std::vector<std::string>& argv,
                       std::string* why);

// Typing through the virtual-keyboard protocol (wtype) and screenshots through the screencopy
// protocol (grim), for the wlroots compositors.
bool WtypeType(DrivenCompositor* run, std::string_view text);
bool WtypeTapUp(DrivenCompositor* run);
bool GrimScreenshot(DrivenCompositor* run, const OutputRect& rect, Image* image);

// "did not start; its messages:" and the compositor's log.
std::string DidNotStart(const CompositorSession& session);
