// The directory listing of the original platform over the POSIX directory
// calls. A listing reports every entry of one directory except "." and "..",
// in the order the file system delivers them, each with its name, the
// directory bit and the size of what the entry refers to (links are
// followed; a link that leads nowhere is a file of size 0).
// It takes a directory's path, not a search pattern, and filters nothing else;
// it never opens the entries themselves.
#pragma once

#include "platform/win_types.h"

#include <sys/types.h>

inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    char cFileName[MAX_PATH];
    // What the entry refers to, so that a walk can tell a directory it is
    // already inside (0 and 0 when the entry could not be looked at).
    dev_t device;
    ino_t inode;
};

// Opens the listing of directory and delivers its first entry. Returns
// INVALID_HANDLE_VALUE when the directory cannot be listed (missing, no
// access, path too long) or holds no entry; then nothing needs closing.
HANDLE FindFirstFileA(const char* directory, WIN32_FIND_DATA* find_data);

// Delivers the next entry; FALSE at the end of the listing or on an error.
BOOL FindNextFileA(HANDLE listing, WIN32_FIND_DATA* find_data);

BOOL FindClose(HANDLE listing);
