// Private temporary directories for one test, made with mkdtemp and removed with everything in
// them.
#include "temp_dir.h"

#include <fcntl.h>     // for AT_REMOVEDIR, AT_SYMLINK_NOFOLLOW
#include <ftw.h>       // for nftw
#include <stdlib.h>    // for mkdtemp, getenv
#include <sys/stat.h>  // for struct stat
#include <unistd.h>    // for rmdir, unlink

#include <vector>

static int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
    return type == FTW_DP ? rmdir(path) : unlink(path);
}

std::string MakeTempDir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = (base != nullptr && base[0] == '/') ? base : "/tmp";
    pattern += "/busybar-e2e-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return std::string();
    return std::string(buffer.data());
}

bool RemoveTempDir(const std::string& path) {
    if (path.empty()) return true;
    // Depth first, on this file system only, not following symbolic links.
    return nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT) == 0;
}
