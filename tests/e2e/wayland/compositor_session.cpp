// What every compositor session shares: its clients, its end, typing through the
// virtual-keyboard protocol (wtype) and screenshots through the screencopy protocol (grim).
#include "compositor_session.h"

#include <cstdint>
#include <fstream>

#include "compositor_start.h"
#include "x_server.h"  // for StopChild

// The grace counts for each child separately, so stopping three that ignore SIGTERM can take about
// 15 seconds.
constexpr Millis kStopGrace{5'000};

void StopCompositor(CompositorSession* session) {
    // The compositor ends first, while the buses it may be connected to still run.
    StopChild(&session->process, kStopGrace);
    StopChild(&session->bus, kStopGrace);
    StopChild(&session->systemBus, kStopGrace);
}

SpawnOptions SessionClient(const CompositorSession& session, const std::vector<std::string>& argv,
                           const std::vector<std::string>& env) {
    // A copy, so that one client's extra entries don't reach the next client's environment.
    std::vector<std::string> all = session.env;
    all.insert(all.end(), env.begin(), env.end());
    return AsUser(session.user, argv, all);
}

bool TypeText(const CompositorSession& session, std::string_view text,
              const std::vector<std::string>& keys) {
    // wtype works through its arguments in order: the pause, the text, then each named key.
    std::vector<std::string> argv = {"wtype", "-s", "100", std::string(text)};
    for (const std::string& key : keys) {
        argv.push_back("-k");
        argv.push_back(key);
    }
    return RunToEnd(SessionClient(session, argv), kCommandTimeout);
}

// Reads a binary PPM (P6, maxval 255) as grim writes it.
static bool ReadPpm(const std::string& path, Image* image) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    file >> magic >> image->width >> image->height >> maxValue;
    // Takes the single whitespace byte after maxval, which >> leaves unread; skipping more could
    // swallow a first pixel byte such as 0x0A.
    file.get();
    if (!file || magic != "P6" || maxValue != 255 || image->width <= 0 || image->height <= 0) {
        return false;
    }
    const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    std::vector<unsigned char> bytes(count * 3);
    // A truncated file fails here, with the image's width and height already overwritten but its
    // pixels untouched.
    if (!file.read(reinterpret_cast<char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()))) {
        return false;
    }
    image->pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // Bytes 12 34 56 (hex) become 0x123456, the top byte staying zero.
        image->pixels[i] = uint32_t{bytes[3 * i]} << 16 | uint32_t{bytes[3 * i + 1]} << 8 |
                           uint32_t{bytes[3 * i + 2]};
    }
    return true;
}

bool Screenshot(const CompositorSession& session, const OutputRect& rect, Image* image) {
    // Each screenshot overwrites the last one in this home, so calls for the same user must not
    // overlap.
    const std::string path = session.user.home + "/screenshot.ppm";
    // A rect at 10,20 of 300 by 40 gives "10,20 300x40".
    const std::string geometry = std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
                                 std::to_string(rect.width) + "x" + std::to_string(rect.height);
    return RunToEnd(SessionClient(session, {"grim", "-t", "ppm", "-g", geometry, path}),
                    kCommandTimeout) &&
           ReadPpm(path, image);
}
