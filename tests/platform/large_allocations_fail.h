// Memory that runs out on demand for large blocks only: while a
// LargeAllocationsFail lives, every malloc, calloc and realloc of at least
// its size fails as on a full machine, so operator new throws
// std::bad_alloc. Smaller blocks and thread stacks are served as usual, so
// the toolkit can still paint the message that reports the failure.
//
// The test binary's malloc replaces the C library's for the whole process.
// AddressSanitizer and ThreadSanitizer have their own, so there the failure
// cannot be made: large_allocations_can_fail is false and such tests skip.
#pragma once

#include <cstddef>

extern const bool large_allocations_can_fail;

class LargeAllocationsFail {
public:
    explicit LargeAllocationsFail(std::size_t from);
    ~LargeAllocationsFail();
    LargeAllocationsFail(const LargeAllocationsFail&) = delete;
    LargeAllocationsFail& operator=(const LargeAllocationsFail&) = delete;
};
