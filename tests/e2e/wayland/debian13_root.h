// The Debian 13 root that the Debian 13 tier of the Wayland tests runs its compositors in, built
// by tools/trixie-root: where it is, whether it is complete, and entering it from a test's
// private mount namespace.
#pragma once

#include <string>
#include <vector>

// $BUSYBAR_TRIXIE_ROOT, or the place tools/trixie-root builds in by default.
std::string Debian13Root();

// Whether the root is there and was built with today's package list (its record of the list,
// written last, is the same as tools/trixie-packages). When not, *why says so.
bool Debian13RootComplete(const std::string& root, std::string* why);

// Binds /proc, /sys and /dev (with /dev/pts and /dev/shm), and each of `trees` at its own path
// (in this order, so a later one may lie inside an earlier one), into the root, in the calling
// process's mount namespace (the test's private one), so that a program started there with
// chroot finds the system's devices and the test's files where they are outside. False (with
// *why) on a failure.
bool BindIntoDebian13Root(const std::string& root, const std::vector<std::string>& trees,
                          std::string* why);
