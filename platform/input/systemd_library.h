// libsystemd, loaded only when a caller first needs it (GNOME's idle monitor over sd-bus, the
// login session's state through sd-login): the program maps it, and the libraries it needs,
// only then.
#pragma once

#include <dlfcn.h>  // for dlsym

// Loads the library; nullptr when it is missing. Each library returned is given back once with
// UnloadSystemd: the dynamic loader counts the loads, so callers load and unload independently.
void* LoadSystemd();
void UnloadSystemd(void* library);

// Finds one of the library's calls, typed as the caller declares it; false when it is missing.
template <typename Call>
bool FindSystemdCall(void* library, const char* name, Call* call) {
    *call = reinterpret_cast<Call>(dlsym(library, name));
    return *call != nullptr;
}
