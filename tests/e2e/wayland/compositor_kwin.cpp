// kwin headless, its input through org_kde_kwin_fake_input (kwin_fake_input), its windows
// listed by a script it runs; and kwin's driver.
#include <sys/stat.h>  // for chmod

#include <cstdio>  // for std::sscanf
#include <fstream>

#include "compositor_driver.h"
#include "compositor_start.h"
#include "text_file.h"  // for ReadText, WriteFile

bool StartKwin(CompositorSession* session, const std::string& dir, int width, int height) {
    session->logPath = dir + "/kwin.log";
    session->waylandDisplay = "wayland-test";
    session->env = {"WAYLAND_DISPLAY=" + session->waylandDisplay,
                    "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1"};
    // The installed binary has file capabilities, and exec refuses it to a process without
    // them; a plain copy runs.
    const std::string kwin = dir + "/kwin_wayland";
    std::ifstream original(session->user.root + "/usr/bin/kwin_wayland", std::ios::binary);
    std::ofstream copy(kwin, std::ios::binary);
    copy << original.rdbuf();
    copy.close();
    auto ready = [&] {
        return IsSocket(session->user.runtimeDir + "/" + session->waylandDisplay) &&
               RunToEnd(SessionClient(*session, {"wayland-info"}), kCommandTimeout);
    };
    return copy && chmod(kwin.c_str(), 0755) == 0 && StartSessionBus(session) &&
           StartCompositor(session,
                           {kwin, "--virtual", "--width", std::to_string(width), "--height",
                            std::to_string(height), "--socket", session->waylandDisplay,
                            "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"},
                           // What scripts print (KwinWindows) goes to the log.
                           {"QT_QPA_PLATFORM=wayland", "QT_LOGGING_RULES=js=true"}, ready);
}

static bool KwinFakeInput(const CompositorSession& session, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {KWIN_FAKE_INPUT_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunToEnd(SessionClient(session, argv), kCommandTimeout);
}

static bool KwinFakeInput(const CompositorSession& session, const char* kind, int count) {
    return KwinFakeInput(session, {kind, std::to_string(count)});
}

bool FakeInputType(const CompositorSession& session, std::string_view text) {
    return KwinFakeInput(session, {"type", std::string(text)});
}

bool FakeInputMovePointer(const CompositorSession& session, int x, int y) {
    return KwinFakeInput(session, {"move", std::to_string(x), std::to_string(y)});
}

bool FakeInputClick(const CompositorSession& session) { return KwinFakeInput(session, {"click"}); }

// A window as kwin's scripting interface reports it: its class (a layer surface's is its
// program's name), its frame on the output and whether it is the active window.
struct KwinWindow {
    std::string resourceClass;
    OutputRect rect;
    bool active = false;
};

// Every window kwin has, listed by a script it runs (which prints into its log).
static bool KwinWindows(const CompositorSession& session, std::vector<KwinWindow>* windows) {
    // Each listing is a script of its own name, and marks the lines it prints with that name.
    static int listings = 0;
    const std::string name = "busybar-test-" + std::to_string(++listings);
    const std::string path = session.user.home + "/" + name + ".js";
    if (!WriteFile(path,
                   "for (const w of workspace.windowList()) {\n"
                   "    const g = w.frameGeometry;\n"
                   "    print('" +
                       name +
                       "', w.resourceClass, Math.round(g.x), Math.round(g.y),\n"
                       "          Math.round(g.width), Math.round(g.height),\n"
                       "          w === workspace.activeWindow ? 1 : 0);\n"
                       "}\n"
                       "print('" +
                       name + "', 'end');\n")) {
        return false;
    }
    if (!SessionBusSend(session,
                        {"--dest=org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.loadScript",
                         "string:" + path, "string:" + name}) ||
        !SessionBusSend(session,
                        {"--dest=org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.start"})) {
        return false;
    }
    // kwin writes "js: NAME CLASS X Y WIDTH HEIGHT ACTIVE" for each window, then "js: NAME end".
    const std::string mark = "js: " + name + " ";
    std::string log;
    auto printed = [&] {
        log = ReadText(session.logPath);
        return log.find(mark + "end\n") != std::string::npos;
    };
    if (!WaitUntil(
            printed, [] { return true; }, kCommandTimeout))
        return false;
    windows->clear();
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        char resourceClass[128] = {};
        KwinWindow window;
        int active = 0;
        if (std::sscanf(log.c_str() + at + mark.size(), "%127s %d %d %d %d %d", resourceClass,
                        &window.rect.x, &window.rect.y, &window.rect.width, &window.rect.height,
                        &active) == 6) {
            window.resourceClass = resourceClass;
            window.active = active != 0;
            windows->push_back(window);
        }
    }
    return true;
}

bool FakeInputKeys(const CompositorSession& session, int count) {
    return KwinFakeInput(session, "keys", count);
}

bool FakeInputMotion(const CompositorSession& session, int count) {
    return KwinFakeInput(session, "motion", count);
}

static bool KwinStart(DrivenCompositor* run, const std::string& dir, std::string* why) {
    if (!StartKwin(run->session, dir, run->width, run->height)) {
        *why = DidNotStart(*run->session);
        return false;
    }
    // A seat without input devices has no pointer, and busybar would see no click; the device of
    // each fake input command goes with the command.
    return HoldPointerDevice(run, {KWIN_FAKE_INPUT_PATH, "hold"}, why);
}

static bool KwinType(DrivenCompositor* run, std::string_view text) {
    return FakeInputType(*run->session, text);
}

static bool KwinTapUp(DrivenCompositor* run) { return KwinFakeInput(*run->session, {"key", "up"}); }

static bool KwinMovePointer(DrivenCompositor* run, int x, int y) {
    return FakeInputMovePointer(*run->session, x, y);
}

static bool KwinClick(DrivenCompositor* run) { return FakeInputClick(*run->session); }

// kwin has no screenshots for a client: the places of busybar's windows come from its list.
static bool KwinBusybarWindows(DrivenCompositor* run, std::vector<OutputRect>* frames) {
    std::vector<KwinWindow> windows;
    if (!KwinWindows(*run->session, &windows)) return false;
    frames->clear();
    for (const KwinWindow& w : windows) {
        if (w.resourceClass == "busybar") frames->push_back(w.rect);
    }
    return true;
}

const CompositorDriver kKwinDriver = {
    .start = KwinStart,
    .type = KwinType,
    .tapUp = KwinTapUp,
    .movePointer = KwinMovePointer,
    .click = KwinClick,
    .screenshot = nullptr,
    .windowImage = nullptr,
    .busybarWindows = KwinBusybarWindows,
    .keyboardInProtocolLog = true,
};
