#include "platform/current_directory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

DWORD GetCurrentDirectoryA(DWORD buffer_size, LPSTR buffer)
{
    // Of any length: the C library finds a path longer than the kernel
    // reports one name at a time.
    char* path = getcwd(nullptr, 0);
    if (!path)
        return 0;
    const std::size_t length = std::strlen(path);
    DWORD result = DWORD(length);
    if (length + 1 > buffer_size)
        result = DWORD(length + 1);
    else
        std::memcpy(buffer, path, length + 1);
    std::free(path);
    return result;
}
