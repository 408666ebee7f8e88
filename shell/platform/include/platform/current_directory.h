// The working directory, as the original platform's call reports it.
#pragma once

#include "platform/win_types.h"

// Copies the working directory into buffer when it fits with its NUL and
// returns its length. When it does not fit, leaves buffer untouched and
// returns the size needed (NUL included); on failure (the directory was
// removed, or a directory above it may not be read) returns 0 with errno
// set. The working directory may have any length.
DWORD GetCurrentDirectoryA(DWORD buffer_size, LPSTR buffer);
