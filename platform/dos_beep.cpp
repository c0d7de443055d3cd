#include "pm.h"
