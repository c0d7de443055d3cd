// The hook's input from GNOME's compositor: org.gnome.Mutter.IdleMonitor over the session bus,
// only whether the user is active, pointer motion included, counted as activity per period.
#pragma once

#include "core/hook_source.h"

extern const HookSource kGnomeIdleSource;
