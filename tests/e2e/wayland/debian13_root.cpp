// The Debian 13 root of the Wayland tests' Debian 13 tier.
#include "debian13_root.h"

#include <stdlib.h>     // for getenv
#include <sys/mount.h>  // for mount, MS_BIND, MS_REC

#include <cerrno>
#include <cstring>  // for std::strerror
#include <filesystem>
#include <system_error>

#include "text_file.h"

// Where tools/trixie-root builds the root unless told otherwise.
static constexpr const char* kDefaultRoot = "/var/cache/busybar/trixie-root";
// The root's record of the package list it was built with.
static constexpr const char* kPackageRecord = "/busybar-packages";

std::string Debian13Root() {
    const char* root = getenv("BUSYBAR_TRIXIE_ROOT");
    return root != nullptr && root[0] == '/' ? root : kDefaultRoot;
}

bool Debian13RootComplete(const std::string& root, std::string* why) {
    const std::string record = ReadText(root + kPackageRecord);
    if (record.empty()) {
        *why = "there is no complete Debian 13 root at " + root +
               " (tools/trixie-root builds it, as root, from the network)";
        return false;
    }
    if (ReadText(TRIXIE_PACKAGES_PATH) != record) {
        *why = "the Debian 13 root at " + root +
               " was built with another package list than " TRIXIE_PACKAGES_PATH
               " (tools/trixie-root builds it again)";
        return false;
    }
    return true;
}

// Binds `source` (with what is mounted below it) at the same path inside the root.
static bool Bind(const std::string& root, const std::string& source, std::string* why) {
    const std::string target = root + source;
    std::error_code error;
    std::filesystem::create_directories(target, error);
    if (error) {
        *why = "cannot make " + target + ": " + error.message();
        return false;
    }
    if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        *why = "cannot bind " + source + " on " + target + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool BindIntoDebian13Root(const std::string& root, const std::vector<std::string>& trees,
                          std::string* why) {
    for (const char* system : {"/proc", "/sys", "/dev"}) {
        if (!Bind(root, system, why)) return false;
    }
    for (const std::string& tree : trees) {
        if (!Bind(root, tree, why)) return false;
    }
    return true;
}
