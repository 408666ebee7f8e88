// The working directory, as the original platform's call reports it.
#pragma once

#include "platform/win_types.h"

// Copies the working directory into buffer when it fits with its NUL and
// returns its length. When it does not fit, leaves buffer untouched and
// returns the size needed (NUL included); on failure returns 0.
DWORD GetCurrentDirectoryA(DWORD buffer_size, LPSTR buffer);
