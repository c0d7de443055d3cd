// labwc headless, its output sized with wlr-randr, its pointer moved and clicked through the
// virtual-pointer protocol (wlrctl); and labwc's driver.
#include <dirent.h>  // for opendir, readdir

#include "compositor_driver.h"
#include "compositor_start.h"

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

// Starts labwc headless, waits for its Wayland socket and makes its output `width`x`height`.
static bool StartLabwc(CompositorSession* session, const std::string& dir, int width, int height) {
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

static bool LabwcStart(DrivenCompositor* run, const std::string& dir, std::string* why) {
    if (!StartLabwc(run->session, dir, run->width, run->height)) {
        *why = DidNotStart(*run->session);
        return false;
    }
    // A seat without input devices has no pointer, and no client would see a click (wlrctl's
    // device goes with each command).
    return HoldPointerDevice(run, {VIRTUAL_POINTER_PATH}, why);
}

// wlrctl moves the pointer by so much only: the compositor keeps it on its outputs, so a long
// way up and left is the top left, from where it goes to the place.
static bool LabwcMovePointer(DrivenCompositor* run, int x, int y) {
    return RunToEnd(
               SessionClient(*run->session, {"wlrctl", "pointer", "move", "-100000", "-100000"}),
               kCommandTimeout) &&
           RunToEnd(SessionClient(*run->session, {"wlrctl", "pointer", "move", std::to_string(x),
                                                  std::to_string(y)}),
                    kCommandTimeout);
}

static bool LabwcClick(DrivenCompositor* run) {
    return RunToEnd(SessionClient(*run->session, {"wlrctl", "pointer", "click", "left"}),
                    kCommandTimeout);
}

const CompositorDriver kLabwcDriver = {
    .start = LabwcStart,
    .type = WtypeType,
    .tapUp = WtypeTapUp,
    .movePointer = LabwcMovePointer,
    .click = LabwcClick,
    .screenshot = GrimScreenshot,
    .windowImage = nullptr,
    .busybarWindows = nullptr,
    .virtualKeyboard = true,
};
