#include "core/window_system_choice.h"

#include <cstdio>

#include "x11/x11_window_system.h"

const WindowSystem* ChooseWindowSystem(char* why, size_t size) {
    const char* x11Missing = "";
    if (kX11WindowSystem.connect(&x11Missing)) return &kX11WindowSystem;
    std::snprintf(why, size, "No window system: %s", x11Missing);
    return nullptr;
}
