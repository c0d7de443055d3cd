#include "core/window_system_choice.h"

#include <cstdio>
#include <string>

#include "core/backends.h"

// The first window system that connects serves the session; when none does,
// the line says what each one missed.
const WindowSystem* ChooseWindowSystem(char* why, size_t size) {
    std::string missing;
    for (const WindowSystem* system : BackendWindowSystems()) {
        const char* what = "";
        if (system->connect(&what)) return system;
        missing += missing.empty() ? "No window system: " : ", and ";
        missing += what;
    }
    std::snprintf(why, size, "%s", missing.c_str());
    return nullptr;
}
