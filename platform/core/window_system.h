// What the backend-neutral core asks of the window system in use.
#pragma once

#include "pm.h"

// True when hab is the live anchor block.
bool IsAnchorBlock(HAB hab);
