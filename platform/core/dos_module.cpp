// Module handles: "name.dll" names the shared object libname.so that this
// process has already loaded; a query never loads anything.
#include <dlfcn.h>  // for dlopen, dlclose, RTLD_NOLOAD

#include <mutex>
#include <string_view>

#include "pm.h"

static constexpr std::string_view kDllSuffix = ".dll";
static constexpr int kMaxModules = 8;
static constexpr size_t kMaxFileName = 255;

// The handles a query handed out and the references each holds, so that
// DosFreeModule never hands dlclose a pointer that dlopen did not return.
struct ModuleRef {
    void* handle;
    ULONG refs;
};

struct ModuleTable {
    std::mutex lock;
    ModuleRef refs[kMaxModules];
};

static ModuleTable modules;

static char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "BusyHook.DLL" -> "libbusyhook.so". False for a name that cannot name one
// of our shared objects: empty, a path, or too long.
static bool SharedObjectName(std::string_view moduleName, char (&out)[kMaxFileName + 1]) {
    if (moduleName.find('/') != std::string_view::npos) return false;
    char lower[kMaxFileName + 1];
    if (moduleName.size() > kMaxFileName) return false;
    for (size_t i = 0; i < moduleName.size(); ++i) lower[i] = LowerAscii(moduleName[i]);
    std::string_view base(lower, moduleName.size());
    if (base.ends_with(kDllSuffix)) base.remove_suffix(kDllSuffix.size());
    if (base.empty()) return false;
    constexpr std::string_view kLibPrefix = "lib";
    constexpr std::string_view kSoSuffix = ".so";
    if (kLibPrefix.size() + base.size() + kSoSuffix.size() > kMaxFileName) return false;
    size_t at = 0;
    for (std::string_view part : {kLibPrefix, base, kSoSuffix}) {
        part.copy(out + at, part.size());
        at += part.size();
    }
    out[at] = '\0';
    return true;
}

// Records one more reference to handle; false when the table is full.
static bool KeepReference(void* handle) {
    ModuleRef* freeSlot = nullptr;
    for (ModuleRef& ref : modules.refs) {
        if (ref.handle == handle) {
            if (ref.refs == ~ULONG{0}) return false;
            ++ref.refs;
            return true;
        }
        if (ref.handle == nullptr && freeSlot == nullptr) freeSlot = &ref;
    }
    if (freeSlot == nullptr) return false;
    *freeSlot = {handle, 1};
    return true;
}

extern "C" APIRET DosQueryModuleHandle(const char* moduleName, HMODULE* module) {
    if (moduleName == nullptr || module == nullptr) return ERROR_INVALID_PARAMETER;
    char fileName[kMaxFileName + 1];
    if (!SharedObjectName(moduleName, fileName)) return ERROR_MOD_NOT_FOUND;
    std::lock_guard<std::mutex> guard(modules.lock);
    void* handle = dlopen(fileName, RTLD_NOLOAD | RTLD_LAZY);
    if (handle == nullptr) {
        dlerror();  // leave no stale message for the next dlerror caller
        return ERROR_MOD_NOT_FOUND;
    }
    if (!KeepReference(handle)) {
        dlclose(handle);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    *module = reinterpret_cast<HMODULE>(handle);
    return NO_ERROR;
}

extern "C" APIRET DosFreeModule(HMODULE module) {
    if (module == NULLHANDLE) return ERROR_INVALID_HANDLE;
    void* handle = reinterpret_cast<void*>(module);
    std::lock_guard<std::mutex> guard(modules.lock);
    for (ModuleRef& ref : modules.refs) {
        if (ref.handle != handle) continue;
        if (--ref.refs == 0) ref.handle = nullptr;
        dlclose(handle);
        return NO_ERROR;
    }
    return ERROR_INVALID_HANDLE;
}
