// The unprivileged user of the Wayland end-to-end tests and children started as that user.
#include "wayland_user.h"

#include <stdlib.h>    // for getenv
#include <sys/stat.h>  // for stat, mkdir, chmod
#include <unistd.h>    // for chown, geteuid

#include <fstream>
#include <string_view>

// The tmpfs that private_namespace mounts on /tmp, by its name.
static constexpr std::string_view kPrivateTmpMount = "busybar-e2e /tmp tmpfs ";

bool InPrivateNamespace() {
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        if (line.starts_with(kPrivateTmpMount)) return geteuid() == 0;
    }
    return false;
}

static bool MakeOwnedDir(const std::string& path, const WaylandUser& user) {
    return mkdir(path.c_str(), 0700) == 0 && chown(path.c_str(), user.uid, user.gid) == 0;
}

bool MakeWaylandUser(const std::string& dir, WaylandUser* user) {
    user->home = dir + "/home";
    user->runtimeDir = dir + "/runtime";
    return chmod(dir.c_str(), 0755) == 0 && MakeOwnedDir(user->home, *user) &&
           MakeOwnedDir(user->runtimeDir, *user);
}

SpawnOptions AsUser(const WaylandUser& user, const std::vector<std::string>& argv,
                    const std::vector<std::string>& env) {
    SpawnOptions options;
    options.argv = {"setpriv", "--reuid=" + std::to_string(user.uid),
                    "--regid=" + std::to_string(user.gid), "--clear-groups", "--inh-caps=-all",
                    "env", "-i", "-C", user.home, "HOME=" + user.home,
                    "XDG_RUNTIME_DIR=" + user.runtimeDir,
                    // nobody's login shell is nologin: terminals would end at once.
                    "SHELL=/bin/sh", "LANG=C.UTF-8", "PATH=/usr/local/bin:/usr/bin:/bin"};
    if (!user.root.empty()) options.argv.insert(options.argv.begin(), {"chroot", user.root});
    // A sanitizer build's settings reach the user's processes too (tools/sanitize).
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = getenv(name))
            options.argv.push_back(std::string(name) + "=" + value);
    }
    options.argv.insert(options.argv.end(), env.begin(), env.end());
    options.argv.insert(options.argv.end(), argv.begin(), argv.end());
    return options;
}

bool RunToEnd(const SpawnOptions& options, Millis timeout, std::string* out, std::string* err) {
    Child child;
    if (!SpawnChild(&child, options)) return false;
    const ChildEnd end = WaitChild(&child, timeout);
    EndChild(&child);
    if (out != nullptr) *out = LinesSoFar(child, Stream::kOut);
    if (err != nullptr) *err = LinesSoFar(child, Stream::kErr);
    return end.kind == ChildEnd::kExited && end.code == 0;
}
