#include "input/systemd_library.h"

static constexpr const char* kSystemdLibrary = "libsystemd.so.0";

void* LoadSystemd() { return dlopen(kSystemdLibrary, RTLD_NOW | RTLD_LOCAL); }

void UnloadSystemd(void* library) {
    if (library != nullptr) dlclose(library);
}
