/*
 * Replaces the process's malloc, calloc and realloc with versions that check each request against
 * one shared threshold: a request that reaches it gets null and ENOMEM, the others go on to
 * glibc's own allocator. The guard object sets the threshold while it lives. Its destructor goes
 * back to SIZE_MAX, not to an earlier value, so guards must not be nested.
 */
#include "large_allocations_fail.h"

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace {

// Constant-initialised, so allocations made by other static constructors before main already find
// the limit out of reach.
std::atomic<std::size_t> failing_from{SIZE_MAX};

}  // namespace

LargeAllocationsFail::LargeAllocationsFail(std::size_t from)
{
    failing_from = from;
}

LargeAllocationsFail::~LargeAllocationsFail()
{
    failing_from = SIZE_MAX;
}

// g++ and clang++ name the sanitizers differently.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WITH_OWN_MALLOC_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define WITH_OWN_MALLOC_SANITIZER 1
#endif
#endif

#if defined(WITH_OWN_MALLOC_SANITIZER)
const bool large_allocations_can_fail = false;
#else
const bool large_allocations_can_fail = true;

namespace {

bool fails(std::size_t size)
{
    if (size < failing_from.load(std::memory_order_relaxed))
        return false;
    errno = ENOMEM;
    return true;
}

}  // namespace

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);

void* malloc(std::size_t size)
{
    return fails(size) ? nullptr : __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    return count != 0 && fails(count * size) ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size)
{
    return fails(size) ? nullptr : __libc_realloc(block, size);
}
}
#endif
