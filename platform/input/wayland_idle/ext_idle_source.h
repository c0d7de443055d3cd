// The hook's input from the compositor's ext_idle_notifier_v1 notifications (wayland-protocols):
// only whether the user is active, pointer motion included, counted as activity per period.
#pragma once

#include "core/hook_source.h"

extern const HookSource kExtIdleSource;
