#include "evdev_standin_client.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>  // for unshare
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

constexpr Millis kStandInTimeout{15'000};
constexpr const char* kDevInput = "/dev/input";

// Call it right after the failing call, before errno can change.
static bool Failed(std::string* error, const std::string& what) {
    *error = what + ": " + std::strerror(errno);
    return false;
}

bool EnterPrivateMounts(std::string* error) {
    if (unshare(CLONE_NEWNS) != 0) return Failed(error, "a private mount namespace needs root");
    // The new namespace inherits shared propagation, which would carry later mounts back to the
    // host.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return Failed(error, "cannot make the mounts private");
    }
    return true;
}

bool StartStandIn(StandIn* standIn, const std::string& mountPoint, std::string* error) {
    standIn->mountPoint = mountPoint;
    if (mkdir(kDevInput, 0755) != 0 && errno != EEXIST) return Failed(error, "mkdir /dev/input");
    if (mkdir(mountPoint.c_str(), 0755) != 0 && errno != EEXIST) {
        return Failed(error, "mkdir " + mountPoint);
    }
    int commands[2];
    // Close-on-exec keeps the write end out of the child, which would otherwise hold its own pipe
    // open and never see its end.
    if (pipe2(commands, O_CLOEXEC) != 0) return Failed(error, "pipe2");
    standIn->commandFd = commands[1];
    SpawnOptions options;
    options.argv = {EVDEV_STANDIN_PATH, mountPoint};
    options.passFd = commands[0];
    const bool started = SpawnChild(&standIn->child, options);
    close(commands[0]);
    if (!started || !WaitForLine(&standIn->child, Stream::kOut, "ready", kStandInTimeout)) {
        *error = "the stand-in did not start: " + LinesSoFar(standIn->child, Stream::kErr);
        return false;
    }
    // Only after "ready": an earlier bind would show the bare directory under the mount.
    if (mount(mountPoint.c_str(), kDevInput, nullptr, MS_BIND, nullptr) != 0) {
        return Failed(error, "cannot bind the stand-in on /dev/input");
    }
    standIn->onDevInput = true;
    return true;
}

std::string StandInCommand(StandIn* standIn, const std::string& command, Millis timeout) {
    const std::string line = command + "\n";
    if (write(standIn->commandFd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        return "failed: cannot write the command";
    }
    std::string answer;
    // Answers are matched to commands by order alone, so the timeout must outlast the command,
    // such as a long "type".
    if (!ReadLine(&standIn->child, Stream::kOut, &answer, timeout)) {
        return "failed: no answer";
    }
    return answer;
}

void StopStandIn(StandIn* standIn) {
    if (standIn->onDevInput) umount2(kDevInput, MNT_DETACH);
    standIn->onDevInput = false;
    // The stand-in ends at the end of its commands and unmounts itself.
    if (standIn->commandFd >= 0) close(standIn->commandFd);
    standIn->commandFd = -1;
    if (standIn->child.pid > 0 &&
        WaitChild(&standIn->child, kStandInTimeout).kind == ChildEnd::kRunning) {
        EndChild(&standIn->child);
    }
    // For a child that ended without unmounting; otherwise this fails and is ignored.
    if (!standIn->mountPoint.empty()) umount2(standIn->mountPoint.c_str(), MNT_DETACH);
}

std::string KeyCommand(const std::string& device, unsigned code, int value) {
    return "key " + device + " " + std::to_string(code) + " " + std::to_string(value);
}

std::string ClickCommand(const std::string& device, unsigned button, int value) {
    // Sent as plain records because "key" would add a scan code: pressing BTN_LEFT gives "1 272 1
    // 0 0 0".
    return SendCommand(device,
                       {{EV_KEY, static_cast<int>(button), value}, {EV_SYN, SYN_REPORT, 0}});
}

std::string SendCommand(const std::string& device, const std::vector<std::vector<int>>& records) {
    std::string command = "send " + device;
    for (const std::vector<int>& record : records) {
        for (const int field : record) command += " " + std::to_string(field);
    }
    return command;
}
