#include "core/hook_choice.h"

#include "input/xinput2/xinput2_source.h"

const HookSource* OpenHookSource() { return kXInput2Source.open() ? &kXInput2Source : nullptr; }
