#include "platform/open_regular.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

int open_regular_file(const char* path, int dir_fd)
{
    // O_NONBLOCK only matters for the open: a regular file reads the same.
    const int fd = openat(dir_fd, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    int reason = 0;
    if (fstat(fd, &info) != 0)
        reason = errno;
    else if (S_ISDIR(info.st_mode))
        reason = EISDIR;
    else if (!S_ISREG(info.st_mode))
        reason = ENODEV;
    if (reason == 0)
        return fd;
    close(fd);
    errno = reason;
    return -1;
}
