// The high-resolution tick counter both programs draw their chance from.
#pragma once

#include "platform/win_types.h"

// Stores the ticks of a monotonic nanosecond clock; always succeeds.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
