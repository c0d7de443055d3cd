// What the compositors' drivers share: their end, keysyms of text, a held pointer device, wtype
// and grim.
#include "compositor_driver.h"

#include "text_file.h"  // for ReadText

constexpr Millis kReadyTimeout{20'000};
constexpr Millis kStopGrace{5'000};

bool StartDriven(const CompositorDriver& driver, CompositorSession* session, const std::string& dir,
                 int width, int height, DrivenCompositor* run, std::string* why) {
    // start() gets only `run`, so the session and output size must be in it before the call.
    run->session = session;
    run->width = width;
    run->height = height;
    return driver.start(run, dir, why);
}

bool EndDriverInput(DrivenCompositor* run) {
    bool sent = true;
    // A negative `steps` means no input session is open: there is nothing to close, and the result
    // stays true. A failed close still lets the cleanup below run.
    if (run->remote.steps >= 0) sent = CloseRemoteDesktop(&run->remote);
    DisconnectDisplay(&run->xwayland);
    DisconnectDisplay(&run->outerDisplay);
    StopChild(&run->pointer, kStopGrace);
    return sent;
}

void EndOuterServer(DrivenCompositor* run) { StopXvfb(&run->outer); }

std::vector<uint32_t> TextKeysyms(std::string_view text) {
    std::vector<uint32_t> keysyms;
    for (const char c : text) {
        // Without the cast, a byte above 0x7F would sign-extend where char is signed: 0xE9 would
        // become 0xFFFFFFE9. "a\n" gives 0x61, 0xFF0D.
        keysyms.push_back(c == '\n' ? kKeysymReturn : static_cast<unsigned char>(c));
    }
    return keysyms;
}

bool HoldPointerDevice(DrivenCompositor* run, const std::vector<std::string>& argv,
                       std::string* why) {
    if (!SpawnChild(&run->pointer, SessionClient(*run->session, argv))) {
        *why = "cannot start its pointer device " + argv.front();
        return false;
    }
    // On a timeout the child stays in run->pointer, for EndDriverInput to stop.
    if (!WaitForLine(&run->pointer, Stream::kOut, "ready", kReadyTimeout)) {
        *why = "has no virtual pointer: " + LinesSoFar(run->pointer, Stream::kErr);
        return false;
    }
    return true;
}

bool WtypeType(DrivenCompositor* run, std::string_view text) {
    std::vector<std::string> keys;
    // Just one final newline becomes a Return tap: "ab\n" is sent as the text "ab" and the key
    // Return, while earlier newlines stay in the text.
    if (text.ends_with('\n')) {
        text.remove_suffix(1);
        keys.push_back("Return");
    }
    return TypeText(*run->session, text, keys);
}

bool WtypeTapUp(DrivenCompositor* run) { return TypeText(*run->session, "", {"Up"}); }

bool GrimScreenshot(DrivenCompositor* run, const OutputRect& rect, Image* image) {
    return Screenshot(*run->session, rect, image);
}

std::string DidNotStart(const CompositorSession& session) {
    // The log is read at the call, so call this once the start has failed.
    return "did not start; its messages:\n" + ReadText(session.logPath);
}
