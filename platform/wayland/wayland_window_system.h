// The Wayland window system: its entry in the core's table.
#pragma once

#include "core/window_system.h"

extern const WindowSystem kWaylandWindowSystem;
