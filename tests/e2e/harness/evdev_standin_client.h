// Driving the stand-in input devices (evdev_standin) from tests and benchmarks:
// a private mount namespace, the stand-in's directory on /dev/input there, and
// its commands. Includes the kernel's event codes for the commands' use.
#pragma once

#include <linux/input.h>  // for the event types and codes that commands carry

#include <string>
#include <vector>

#include "child_process.h"

struct StandIn {
    Child child;
    int commandFd = -1;
    std::string mountPoint;
    bool onDevInput = false;
};

// Moves this process (and so the children it starts from now on) into a
// mount namespace of its own whose mounts are never seen outside. Needs root.
// False, with the reason in *error, when that fails.
bool EnterPrivateMounts(std::string* error);

// Starts the stand-in on `mountPoint` (made if missing) and puts its
// directory on /dev/input (made if missing: a machine without input devices
// may have none), in the private namespace entered before. False, with the
// reason in *error, when that fails.
bool StartStandIn(StandIn* standIn, const std::string& mountPoint, std::string* error);

// Sends a command and returns the answer ("done", "stats ...", or "failed: ...");
// waits up to `timeout` for it.
std::string StandInCommand(StandIn* standIn, const std::string& command,
                           Millis timeout = Millis(15'000));

// Takes the directory off /dev/input, ends the stand-in and waits for it.
void StopStandIn(StandIn* standIn);

// Commands, spelled out.
std::string KeyCommand(const std::string& device, unsigned code, int value);
std::string ClickCommand(const std::string& device, unsigned button, int value);
// Records given as {type, code, value} each.
std::string SendCommand(const std::string& device, const std::vector<std::vector<int>>& records);
