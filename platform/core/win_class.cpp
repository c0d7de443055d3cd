// Window classes: a name with its window procedure and class style.
#include "core/win_class.h"

#include <string>
#include <vector>

#include "core/win_anchor.h"
#include "pm.h"

struct WindowClass {
    std::string name;
    PFNWP proc;
    ULONG style;
};

static std::vector<WindowClass> classes;

bool FindWindowClass(const char* name, WindowClassInfo* info) {
    for (const WindowClass& cls : classes) {
        if (cls.name == name) {
            *info = WindowClassInfo{cls.proc, cls.style};
            return true;
        }
    }
    return false;
}

extern "C" {

BOOL WinRegisterClass(HAB hab, const char* className, PFNWP windowProc, ULONG classStyle, ULONG) {
    if (!IsAnchorBlock(hab) || className == nullptr || *className == '\0' ||
        windowProc == nullptr) {
        return FALSE;
    }
    for (WindowClass& cls : classes) {
        if (cls.name == className) {
            cls.proc = windowProc;
            cls.style = classStyle;
            return TRUE;
        }
    }
    classes.push_back(WindowClass{className, windowProc, classStyle});
    return TRUE;
}

}  // extern "C"
