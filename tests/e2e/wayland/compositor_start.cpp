// Starting a compositor as the test user and waiting for it.
#include "compositor_start.h"

#include <errno.h>
#include <sys/stat.h>  // for stat, chmod, mkdir, S_ISSOCK

#include <chrono>
#include <thread>  // for std::this_thread::sleep_for

using Clock = std::chrono::steady_clock;

// How often a condition is looked at again while waiting for it.
constexpr Millis kPollInterval{25};

// The condition is looked at before the process and the clock, so one that already holds succeeds
// even with a zero timeout or an ended process. The timeout does not interrupt a slow `ready`: a
// look begun just before the deadline runs to its end.
bool WaitUntil(const std::function<bool()>& ready, const std::function<bool()>& alive,
               Millis timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        if (ready()) return true;
        if (!alive() || Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

// A path that cannot be examined counts as no socket, so callers can poll before the file exists.
bool IsSocket(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool Running(Child* child) { return WaitChild(child, Millis(0)).kind == ChildEnd::kRunning; }

bool StartSessionBus(CompositorSession* session) {
    const std::string socket = session->user.runtimeDir + "/bus";
    session->env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + socket);
    // With --nofork the spawned child is the daemon itself; if it forked, the child would end and
    // Running would stop the wait early.
    SpawnOptions bus = AsUser(
        session->user, {"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket});
    bus.captureOutput = false;
    bus.outputFile = session->logPath;
    return SpawnChild(&session->bus, bus) &&
           WaitUntil([&] { return IsSocket(socket); }, [&] { return Running(&session->bus); },
                     kStartTimeout);
}

// Set session->logPath before the call, as the output file is taken from it here.
bool StartCompositor(CompositorSession* session, const std::vector<std::string>& argv,
                     const std::vector<std::string>& env, const std::function<bool()>& ready) {
    SpawnOptions compositor = SessionClient(*session, argv, env);
    compositor.captureOutput = false;
    compositor.outputFile = session->logPath;
    return SpawnChild(&session->process, compositor) &&
           WaitUntil(
               ready, [&] { return Running(&session->process); }, kStartTimeout);
}

bool MakeXSocketDirectory() {
    const char* dir = "/tmp/.X11-unix";
    // The umask cuts mkdir's mode (022 would leave 01755), so chmod sets it in full, also on a
    // directory that already existed.
    return (mkdir(dir, 01777) == 0 || errno == EEXIST) && chmod(dir, 01777) == 0;
}

bool SessionBusSend(const CompositorSession& session, const std::vector<std::string>& args,
                    std::string* out) {
    std::vector<std::string> argv = {"dbus-send", "--session", "--print-reply"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunToEnd(SessionClient(session, argv), kCommandTimeout, out);
}
