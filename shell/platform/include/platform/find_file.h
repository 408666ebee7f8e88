// The directory listing of the original platform over the Linux directory
// calls, split in two because Linux keeps sizes out of directories: the
// listing reads names only (fast, one thread per open directory), and
// FindFileDetails looks one entry up, relative to the directory's descriptor,
// from any thread. A listing reports every entry of one directory except "."
// and "..", in the order the file system delivers them. Nothing here opens
// an entry or walks a path.
#pragma once

#include "platform/win_types.h"

#include <sys/types.h>

inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
// A symbolic link; with FILE_ATTRIBUTE_DIRECTORY it leads to a directory.
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    char cFileName[MAX_PATH];
    // The directory an entry is or leads to, so that a walk can tell
    // directories apart; for a file, the file's own.
    dev_t device;
    ino_t inode;
};

// Starts the listing of the open directory directory_fd (which stays the
// caller's: FindClose does not close it) and delivers the first entry's
// cFileName, its own inode (a link's, not its target's), and in dwFileAttributes FILE_ATTRIBUTE_DIRECTORY when the file
// system already says it is a directory (a link never is; 0 when it does
// not say: FindFileDetails tells). Returns INVALID_HANDLE_VALUE with errno set when nothing can be
// listed: 0 for a directory without entries, ENOMEM when memory ran out,
// else the system's reason; then nothing needs closing.
HANDLE FindFirstFileA(int directory_fd, WIN32_FIND_DATA* find_data);

// Delivers the next entry's cFileName, inode and dwFileAttributes alike. FALSE at the end of the listing with
// errno 0, or on an error with errno set (ENOMEM when memory ran out).
BOOL FindNextFileA(HANDLE listing, WIN32_FIND_DATA* find_data);

BOOL FindClose(HANDLE listing);

// Fills everything but cFileName for the entry name of directory_fd. A link
// is reported as its own entry, a file of size 0, unless it leads to a
// directory: then it carries both the directory and the link bit and that
// directory's device and inode. A directory's size is 0. FALSE with errno
// set when the entry cannot be looked at (ENOENT: it is gone). Attributes
// the system already holds do (on NFS or FUSE they may be a moment old):
// asking the file system for fresh ones would cost one request per entry.
BOOL FindFileDetails(int directory_fd, const char* name, WIN32_FIND_DATA* find_data);
