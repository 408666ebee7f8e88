// The basic types, limits and numbers of the original platform that the
// programs' code is written against, mapped onto fixed-width C++ types.
// Only plain values live here; classes and calls have files of their own.
#pragma once

#include <cstdint>

using BOOL = int;
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using LONGLONG = std::int64_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LPSTR = char*;

using HANDLE = void*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(-1);

// The original path limit. File names on Linux stay below it (at most 255
// bytes); whole paths do not, which is why path buffers use PATH_BUFFER_SIZE.
inline constexpr int MAX_PATH = 260;
// Room for any path Linux reports (PATH_MAX, terminating NUL included).
inline constexpr int PATH_BUFFER_SIZE = 4096;

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
