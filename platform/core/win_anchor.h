// The process's one anchor block, as the rest of the core asks about it.
#pragma once

#include "core/window_system.h"
#include "pm.h"

// True when hab is the live anchor block.
bool IsAnchorBlock(HAB hab);

// The window system of the live anchor block; nullptr before WinInitialize
// and after WinTerminate.
const WindowSystem* ActiveWindowSystem();
