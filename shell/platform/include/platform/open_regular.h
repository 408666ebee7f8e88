// Opening a file that is about to be read, without the surprises a path can
// hold by the time it is opened.
#pragma once

#include <fcntl.h>

// Opens path (relative to dir_fd, as openat takes it) read-only, without
// waiting for a FIFO's writer, and only when it is a regular file. Returns
// the descriptor, or -1 with errno set: EISDIR for a directory, ENODEV for
// anything else that is not a regular file, else the open's or fstat's own.
int open_regular_file(const char* path, int dir_fd = AT_FDCWD);
