/*
 * Lists a directory through getdents64 and looks single entries up with statx. FindFirstFileA
 * allocates the Listing that serves as the HANDLE; it and FindNextFileA both get their entry from
 * deliver_next, and FindClose frees the Listing. FindFileDetails shares no state with a listing:
 * it needs only the descriptor and a name, and fills in the size, the device and the link bit that
 * a listing leaves out.
 */
#include "platform/find_file.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// One read of the kernel's entries fills the buffer; the listing hands them
// out one by one.
struct Listing {
    int fd;
    long position = 0;
    long end = 0;
    alignas(dirent64) char buffer[32 * 1024];
};

bool deliver_next(Listing* listing, WIN32_FIND_DATA* find_data)
{
    for (;;) {
        // position and end both start at 0, so the first call reads at once; later reads wait
        // until the buffer is used up.
        if (listing->position >= listing->end) {
            const ssize_t got = getdents64(listing->fd, listing->buffer, sizeof listing->buffer);
            if (got <= 0) {
                // 0 bytes is the end, not an error; clearing errno lets the caller tell it from a
                // failed read.
                if (got == 0)
                    errno = 0;
                return false;
            }
            listing->position = 0;
            listing->end = got;
        }
        const auto* entry = reinterpret_cast<const dirent64*>(listing->buffer + listing->position);
        listing->position += entry->d_reclen;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        // A Linux name has at most 255 bytes, so with its NUL it fits the 260 of cFileName.
        std::memcpy(find_data->cFileName, name, std::strlen(name) + 1);
        find_data->dwFileAttributes = entry->d_type == DT_DIR ? FILE_ATTRIBUTE_DIRECTORY : 0;
        find_data->inode = entry->d_ino;
        return true;
    }
}

}  // namespace

HANDLE FindFirstFileA(int directory_fd, WIN32_FIND_DATA* find_data)
{
    auto* listing = new (std::nothrow) Listing;
    if (!listing) {
        errno = ENOMEM;
        return INVALID_HANDLE_VALUE;
    }
    listing->fd = directory_fd;
    if (!deliver_next(listing, find_data)) {
        // Freeing the listing may change errno, which carries the reason to the caller.
        const int reason = errno;
        delete listing;
        errno = reason;
        return INVALID_HANDLE_VALUE;
    }
    return listing;
}

BOOL FindNextFileA(HANDLE listing, WIN32_FIND_DATA* find_data)
{
    return deliver_next(static_cast<Listing*>(listing), find_data) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE listing)
{
    delete static_cast<Listing*>(listing);
    return TRUE;
}

namespace {

// What a look-up needs; attributes the file system already holds are good
// enough (on FUSE and NFS a fresh copy would be one more request per name).
bool look_at(int directory_fd, const char* name, int follow, struct statx* entry)
{
    return statx(directory_fd, name, follow | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC,
                 STATX_TYPE | STATX_SIZE | STATX_INO, entry) == 0;
}

}  // namespace

BOOL FindFileDetails(int directory_fd, const char* name, WIN32_FIND_DATA* find_data)
{
    struct statx entry;
    if (!look_at(directory_fd, name, AT_SYMLINK_NOFOLLOW, &entry))
        return FALSE;
    DWORD attributes = 0;
    std::uint64_t size = 0;
    if (S_ISLNK(entry.stx_mode)) {
        attributes = FILE_ATTRIBUTE_REPARSE_POINT;
        struct statx target;
        if (look_at(directory_fd, name, 0, &target) && S_ISDIR(target.stx_mode)) {
            attributes |= FILE_ATTRIBUTE_DIRECTORY;
            // The device and inode written below become the target directory's; a link to a file,
            // or to nothing, keeps its own.
            entry = target;
        }
    } else if (S_ISDIR(entry.stx_mode)) {
        attributes = FILE_ATTRIBUTE_DIRECTORY;
    } else {
        size = entry.stx_size;
    }
    find_data->dwFileAttributes = attributes;
    // A size of 5 GiB, 0x140000000, gives 1 here and 0x40000000 below.
    find_data->nFileSizeHigh = DWORD(size >> 32);
    find_data->nFileSizeLow = DWORD(size);
    find_data->device = makedev(entry.stx_dev_major, entry.stx_dev_minor);
    find_data->inode = entry.stx_ino;
    return TRUE;
}
