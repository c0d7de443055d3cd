// The unprivileged user that a test's compositor and its clients run as (nobody: compositors
// refuse root, and Xwayland admits only clients of its own user, who needs a passwd entry), with
// a home and a runtime directory of its own, and children started as that user.
#pragma once

#include <sys/types.h>  // for uid_t, gid_t

#include <string>
#include <vector>

#include "child_process.h"

struct WaylandUser {
    uid_t uid = 65534;
    gid_t gid = 65534;
    std::string home;        // mode 0700, owned by the user
    std::string runtimeDir;  // XDG_RUNTIME_DIR: mode 0700, owned by the user
    std::string root;        // when set, the user's programs run chrooted into this directory
};

// Whether this process runs as root in the mount namespace that tests/e2e/wayland's
// private_namespace wrapper makes (its tmpfs is on /tmp): root starts children as the user.
bool InPrivateNamespace();

// Makes the user's home and runtime directory under `dir` (which is opened to others for this).
bool MakeWaylandUser(const std::string& dir, WaylandUser* user);

// Options that start argv[0] (a path or a name in PATH; inside user.root when that is set) as the
// user, with no capabilities, in
// the home directory, with an environment of the user's own (HOME, XDG_RUNTIME_DIR, SHELL, a
// UTF-8 LANG, PATH), the sanitizers' settings if we have any, and the "NAME=value" entries of
// `env`, nothing else of ours.
SpawnOptions AsUser(const WaylandUser& user, const std::vector<std::string>& argv,
                    const std::vector<std::string>& env = {});

// Runs a command to its end; true when it exited with status 0 within `timeout`. Its standard
// output goes to *out when given, its standard error to *err.
bool RunToEnd(const SpawnOptions& options, Millis timeout, std::string* out = nullptr,
              std::string* err = nullptr);
