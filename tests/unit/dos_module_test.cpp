// DosQueryModuleHandle and DosFreeModule against two small shared objects of
// the test: one linked (loaded), one only on the search path (not loaded).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "pm.h"

extern "C" int DosModuleProbeMarker();

namespace {

constexpr HMODULE kUntouched = 0x5a5a;

bool IsLoaded(const char* path) {
    void* handle = dlopen(path, RTLD_NOLOAD | RTLD_LAZY);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

void* Handle(HMODULE module) { return reinterpret_cast<void*>(module); }

TEST(DosQueryModuleHandle, FindsTheLoadedLibraryByItsDllName) {
    const char* names[] = {"dos_module_probe.dll", "DOS_MODULE_PROBE.DLL", "Dos_Module_Probe.Dll",
                           "dos_module_probe"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        HMODULE module = kUntouched;
        ASSERT_EQ(DosQueryModuleHandle(name, &module), NO_ERROR);
        // The handle is the probe's own: its symbol resolves to the one linked here.
        EXPECT_EQ(dlsym(Handle(module), "DosModuleProbeMarker"),
                  reinterpret_cast<void*>(&DosModuleProbeMarker));
        EXPECT_EQ(DosFreeModule(module), NO_ERROR);
    }
    EXPECT_TRUE(IsLoaded(DOS_MODULE_PROBE_PATH));
}

TEST(DosQueryModuleHandle, NamesThatNameNoLoadedModule) {
    const std::string tooLong(300, 'a');
    const std::string probePath = DOS_MODULE_PROBE_PATH;
    const char* names[] = {
        "",
        ".dll",
        ".DLL",
        "no_such_module.dll",
        "dos_module_probe.dll.dll",
        "dos_module_unloaded.dll",  // on the search path, but not loaded
        "./dos_module_probe.dll",
        "../unit/dos_module_probe.dll",
        probePath.c_str(),  // loaded, but a path is no module name
        tooLong.c_str(),
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        HMODULE module = kUntouched;
        EXPECT_EQ(DosQueryModuleHandle(name, &module), ERROR_MOD_NOT_FOUND);
        EXPECT_EQ(module, kUntouched);
    }
    EXPECT_FALSE(IsLoaded(DOS_MODULE_UNLOADED_PATH)) << "the query loaded the library";
}

TEST(DosQueryModuleHandle, RefusesNullArguments) {
    HMODULE module = kUntouched;
    EXPECT_EQ(DosQueryModuleHandle(nullptr, &module), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(module, kUntouched);
    EXPECT_EQ(DosQueryModuleHandle("dos_module_probe.dll", nullptr), ERROR_INVALID_PARAMETER);
}

TEST(DosQueryModuleHandle, FindsALibraryOnceLoadedAtRunTime) {
    HMODULE module = kUntouched;
    ASSERT_EQ(DosQueryModuleHandle("dos_module_unloaded.dll", &module), ERROR_MOD_NOT_FOUND);
    ASSERT_FALSE(IsLoaded(DOS_MODULE_UNLOADED_PATH));

    void* loaded = dlopen(DOS_MODULE_UNLOADED_PATH, RTLD_NOW);
    ASSERT_NE(loaded, nullptr) << dlerror();
    ASSERT_EQ(DosQueryModuleHandle("dos_module_unloaded.dll", &module), NO_ERROR);
    EXPECT_EQ(Handle(module), loaded);
    EXPECT_EQ(DosFreeModule(module), NO_ERROR);
    // The query's reference is gone, the loader's is not.
    EXPECT_TRUE(IsLoaded(DOS_MODULE_UNLOADED_PATH));
    dlclose(loaded);
}

TEST(DosFreeModule, ReleasesEachReferenceOnceAndRefusesOthers) {
    HMODULE first = 0;
    HMODULE second = 0;
    ASSERT_EQ(DosQueryModuleHandle("dos_module_probe.dll", &first), NO_ERROR);
    ASSERT_EQ(DosQueryModuleHandle("dos_module_probe.dll", &second), NO_ERROR);
    EXPECT_EQ(first, second);
    EXPECT_EQ(DosFreeModule(first), NO_ERROR);
    EXPECT_EQ(DosFreeModule(second), NO_ERROR);
    EXPECT_EQ(DosFreeModule(first), ERROR_INVALID_HANDLE) << "freed more often than queried";

    // A handle from the loader itself, never handed out by a query.
    void* foreign = dlopen(DOS_MODULE_PROBE_PATH, RTLD_NOLOAD | RTLD_LAZY);
    ASSERT_NE(foreign, nullptr);
    for (HMODULE bad : {NULLHANDLE, HMODULE{0x10}, reinterpret_cast<HMODULE>(foreign)}) {
        EXPECT_EQ(DosFreeModule(bad), ERROR_INVALID_HANDLE) << bad;
    }
    dlclose(foreign);
    EXPECT_TRUE(IsLoaded(DOS_MODULE_PROBE_PATH));
}

}  // namespace
