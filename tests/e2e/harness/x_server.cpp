// A private Xvfb for one test, on a display number it picks itself, and optionally a window
// manager on it.
#include "x_server.h"

#include <fcntl.h>   // for O_CLOEXEC
#include <poll.h>    // for poll
#include <signal.h>  // for SIGTERM
#include <unistd.h>  // for pipe2, read, close
#include <xcb/xcb.h>

#include <charconv>
#include <thread>  // for std::this_thread::sleep_for

using Clock = std::chrono::steady_clock;

constexpr Millis kServerStartTimeout{15'000};
constexpr Millis kWindowManagerTimeout{15'000};
constexpr Millis kStopGrace{5'000};
constexpr Millis kPollInterval{10};
constexpr Millis kProbeRetry{500};

// Reads the display number Xvfb writes to the -displayfd pipe, up to its newline.
static bool ReadDisplayNumber(int fd, int* number) {
    Clock::time_point deadline = Clock::now() + kServerStartTimeout;
    std::string text;
    while (text.find('\n') == std::string::npos) {
        Millis left = std::chrono::ceil<Millis>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[32];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;  // the server ended before it was ready
        text.append(buffer, static_cast<size_t>(n));
    }
    std::from_chars_result result =
        std::from_chars(text.data(), text.data() + text.size(), *number);
    return result.ec == std::errc() && *result.ptr == '\n' && *number >= 0;
}

// The window a _NET_SUPPORTING_WM_CHECK property names, if it names itself back.
static bool WindowManagerReady(XDisplay* display) {
    std::vector<uint32_t> onRoot;
    if (!GetCardinalsProperty(display, display->root, "_NET_SUPPORTING_WM_CHECK", &onRoot) ||
        onRoot.size() != 1) {
        return false;
    }
    std::vector<uint32_t> onCheck;
    return GetCardinalsProperty(display, onRoot[0], "_NET_SUPPORTING_WM_CHECK", &onCheck) &&
           onCheck.size() == 1 && onCheck[0] == onRoot[0];
}

// Maps a small probe window until the window manager reparents it: only then does it handle
// new windows (it claims the screen and names itself a little before its loop runs, and a map
// request in between can go unanswered). Asks again now and then for that reason.
static bool ProbeManaged(XDisplay* display, Clock::time_point deadline) {
    xcb_connection_t* c = display->conn;
    xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, display->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    bool managed = false;
    Clock::time_point nextRequest = Clock::now();
    while (!managed && Clock::now() < deadline) {
        if (Clock::now() >= nextRequest) {
            xcb_unmap_window(c, probe);
            xcb_map_window(c, probe);
            nextRequest = Clock::now() + kProbeRetry;
        }
        std::this_thread::sleep_for(kPollInterval);
        managed = TopLevelOf(display, probe) != probe;
    }
    xcb_destroy_window(c, probe);
    SyncDisplay(display);
    return managed;
}

bool StartXvfb(XServer* server, int width, int height, const std::string& logFile) {
    *server = XServer();
    int displayPipe[2];
    if (pipe2(displayPipe, O_CLOEXEC) != 0) return false;
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    SpawnOptions options;
    options.argv = {"Xvfb", "-displayfd", "3",   "-screen", "0",
                    screen, "-nolisten",  "tcp", "-noreset"};
    options.captureOutput = false;
    options.outputFile = logFile;
    options.passFd = displayPipe[1];
    bool spawned = SpawnChild(&server->process, options);
    close(displayPipe[1]);
    int number = -1;
    bool ready = spawned && ReadDisplayNumber(displayPipe[0], &number);
    close(displayPipe[0]);
    if (!ready) {
        EndChild(&server->process);
        return false;
    }
    server->number = number;
    server->name = ":" + std::to_string(number);
    return true;
}

void StopXvfb(XServer* server) {
    StopChild(&server->process, kStopGrace);
    server->number = -1;
    server->name.clear();
}

bool WaitUntilManaging(XDisplay* display, Child* wm, Millis timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    while (!WindowManagerReady(display)) {
        if (Clock::now() >= deadline || WaitChild(wm, Millis(0)).kind != ChildEnd::kRunning) {
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return ProbeManaged(display, deadline);
}

bool StartOpenbox(Child* wm, const XServer& server, XDisplay* display) {
    SpawnOptions options;
    options.argv = {"openbox", "--sm-disable"};
    options.env = {"DISPLAY=" + server.name};
    options.captureOutput = false;
    if (!SpawnChild(wm, options)) return false;
    if (!WaitUntilManaging(display, wm, kWindowManagerTimeout)) {
        EndChild(wm);
        return false;
    }
    return true;
}

ChildEnd StopChild(Child* child, Millis grace) {
    SignalChild(child, SIGTERM);
    ChildEnd end = WaitChild(child, grace);
    EndChild(child);
    return end.kind == ChildEnd::kRunning ? child->end : end;
}
