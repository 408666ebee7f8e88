#include "find_file.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// Reads entries until one that is neither "." nor ".." and describes it.
// The entry is looked at relative to the open directory, so the kernel does
// not walk the directory's path again for every entry.
bool deliver_next(DIR* dir, WIN32_FIND_DATA* find_data)
{
    const dirent* entry;
    do {
        entry = readdir(dir);
        if (!entry)
            return false;
    } while (entry->d_name[0] == '.' &&
             (entry->d_name[1] == '\0' || (entry->d_name[1] == '.' && entry->d_name[2] == '\0')));

    std::memcpy(find_data->cFileName, entry->d_name, std::strlen(entry->d_name) + 1);
    struct stat target;
    if (fstatat(dirfd(dir), entry->d_name, &target, 0) != 0) {
        // A dangling link, or an entry we may list but not look at.
        find_data->dwFileAttributes = 0;
        find_data->nFileSizeHigh = 0;
        find_data->nFileSizeLow = 0;
        find_data->device = 0;
        find_data->inode = 0;
        return true;
    }
    const bool directory = S_ISDIR(target.st_mode);
    const auto size = directory ? std::uint64_t(0) : std::uint64_t(target.st_size);
    find_data->dwFileAttributes = directory ? FILE_ATTRIBUTE_DIRECTORY : 0;
    find_data->nFileSizeHigh = DWORD(size >> 32);
    find_data->nFileSizeLow = DWORD(size);
    find_data->device = target.st_dev;
    find_data->inode = target.st_ino;
    return true;
}

}  // namespace

HANDLE FindFirstFileA(const char* directory, WIN32_FIND_DATA* find_data)
{
    DIR* dir = opendir(directory);
    if (!dir)
        return INVALID_HANDLE_VALUE;
    if (!deliver_next(dir, find_data)) {
        closedir(dir);
        return INVALID_HANDLE_VALUE;
    }
    return dir;
}

BOOL FindNextFileA(HANDLE listing, WIN32_FIND_DATA* find_data)
{
    return deliver_next(static_cast<DIR*>(listing), find_data) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE listing)
{
    return closedir(static_cast<DIR*>(listing)) == 0 ? TRUE : FALSE;
}
