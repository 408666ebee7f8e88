/*
 * Packs a monotonic clock's seconds and nanoseconds into one 64-bit nanosecond count.
 */
#include "platform/perf_counter.h"

#include <ctime>

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    count->QuadPart = LONGLONG(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    return TRUE;
}
