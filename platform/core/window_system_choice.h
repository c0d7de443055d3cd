// Which window system serves this session.
#pragma once

#include <cstddef>

#include "core/window_system.h"

// Connects to the window system of this session; nullptr when there is none,
// with why holding the diagnostic line that says what is missing.
const WindowSystem* ChooseWindowSystem(char* why, size_t size);
