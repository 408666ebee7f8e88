#include "platform/current_directory.h"

#include <cstring>
#include <unistd.h>

DWORD GetCurrentDirectoryA(DWORD buffer_size, LPSTR buffer)
{
    char path[PATH_BUFFER_SIZE];
    if (getcwd(path, sizeof path) == nullptr)
        return 0;
    const std::size_t length = std::strlen(path);
    if (length + 1 > buffer_size)
        return DWORD(length + 1);
    std::memcpy(buffer, path, length + 1);
    return DWORD(length);
}
