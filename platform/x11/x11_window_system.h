// The X11 window system's entry in the core's table.
#pragma once

#include "core/window_system.h"

extern const WindowSystem kX11WindowSystem;
