// weston on its X11 backend, in a window of an Xvfb that gives it its input, with its Xwayland;
// and weston's driver, which types, moves and clicks through that Xvfb and reads the output
// from it.
#include <cstdint>
#include <cstdio>  // for std::snprintf

#include "compositor_driver.h"
#include "compositor_start.h"
#include "text_file.h"   // for ReadText, WriteFile
#include "wait_until.h"  // for WaitUntil without a process to watch
#include "xtest_input.h"

constexpr Millis kShownTimeout{20'000};

// The colour of weston's desktop, which has no panel (its shell draws it a little after start).
constexpr uint32_t kWestonBackground = 0x204060;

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

// Starts weston on its X11 backend, shown in a window of the X server `outerDisplay` and taking
// its input from there (its headless backend has no seat), with its Xwayland; waits until it
// says which display that Xwayland listens on, and gives its clients that DISPLAY. weston starts
// the Xwayland itself when the first X client connects.
static bool StartWeston(CompositorSession* session, const std::string& dir,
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

static bool WestonScreenshot(DrivenCompositor* run, const OutputRect& rect, Image* image) {
    return GrabImage(&run->outerDisplay, run->outerDisplay.root, rect.x, rect.y, rect.width,
                     rect.height, image);
}

static bool WestonStart(DrivenCompositor* run, const std::string& dir, std::string* why) {
    if (!StartXvfb(&run->outer, run->width, run->height, dir + "/xvfb.log") ||
        !ConnectDisplay(&run->outerDisplay, run->outer.name)) {
        *why = "has no Xvfb to show it";
        return false;
    }
    auto drawn = [&] {
        // Its desktop is drawn: the output's corner shows it.
        Image corner;
        return WestonScreenshot(run, OutputRect{0, 0, 1, 1}, &corner) &&
               PixelAt(corner, 0, 0) == kWestonBackground;
    };
    if (!StartWeston(run->session, dir, run->outer.name, run->width, run->height) ||
        !WaitUntil(drawn, kShownTimeout)) {
        *why = DidNotStart(*run->session);
        return false;
    }
    return true;
}

static bool TapKeysyms(DrivenCompositor* run, const std::vector<uint32_t>& keysyms) {
    for (const uint32_t keysym : keysyms) {
        const uint8_t keycode = KeycodeForKeysym(&run->outerDisplay, keysym);
        if (keycode == 0 || !TapKey(&run->outerDisplay, keycode)) return false;
    }
    return true;
}

static bool WestonType(DrivenCompositor* run, std::string_view text) {
    return TapKeysyms(run, TextKeysyms(text));
}

static bool WestonTapUp(DrivenCompositor* run) { return TapKeysyms(run, {kKeysymUp}); }

static bool WestonMovePointer(DrivenCompositor* run, int x, int y) {
    return MovePointerTo(&run->outerDisplay, x, y);
}

static bool WestonClick(DrivenCompositor* run) { return ClickButton(&run->outerDisplay, 1); }

const CompositorDriver kWestonDriver = {
    .start = WestonStart,
    .type = WestonType,
    .tapUp = WestonTapUp,
    .movePointer = WestonMovePointer,
    .click = WestonClick,
    .screenshot = WestonScreenshot,
    .windowImage = nullptr,
    .busybarWindows = nullptr,
};
