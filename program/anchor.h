// The program's anchor block and message queue: made at start-up, used by the
// meter window for its timer.
#pragma once

#include "pm.h"

extern HAB hab;
extern HMQ hmq;
