// weston on its X11 backend, in a window of an Xvfb that gives it its input, with its
// Xwayland.
#include <cstdint>
#include <cstdio>  // for std::snprintf

#include "compositor_session.h"
#include "compositor_start.h"
#include "text_file.h"  // for ReadText, WriteFile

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
