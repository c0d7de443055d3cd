// Registered window classes, shared by every window system.
#pragma once

#include "pm.h"

struct WindowClassInfo {
    PFNWP proc;
    ULONG style;
};

// The class registered under name; false when there is none.
bool FindWindowClass(const char* name, WindowClassInfo* info);
