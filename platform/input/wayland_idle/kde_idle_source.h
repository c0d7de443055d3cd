// The hook's input from the compositor's org_kde_kwin_idle notifications (KDE's protocol, also
// offered by sway): only whether the user is active, pointer motion included, counted as
// activity per period.
#pragma once

#include "core/hook_source.h"

extern const HookSource kKdeIdleSource;
