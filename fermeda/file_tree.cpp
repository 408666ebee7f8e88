/*
 * Turns tree nodes back into paths and open directories, and runs the scan that fills the tree.
 * current_dir must be filled first, since the paths of nodes start from it. A running scan reports
 * through the shared scan_progress, which another thread may read meanwhile.
 */
#include "file_tree.h"

#include "file_tree_scan.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>
#include <vector>

#include "platform/current_directory.h"

using namespace tree_scan;

CString current_dir;
ScanProgress scan_progress;
ScanSharing scan_sharing{0, 2000, 512};

bool read_current_dir()
{
    // The original call's two steps: ask for the size, then fill.
    current_dir.Empty();
    const DWORD size = GetCurrentDirectoryA(0, nullptr);
    if (size == 0)
        return false;
    std::vector<char> buffer(size);
    // The first call's size counts the terminating zero, this length does not: "/tmp" gives 5,
    // then 4. A length of size or more means the directory's path grew between the calls, so the
    // buffer holds no usable path.
    const DWORD length = GetCurrentDirectoryA(size, buffer.data());
    if (length == 0 || length >= size)
        return false;
    current_dir = CString(buffer.data(), int(length));
    return true;
}

CString directory_path(const FileNode* node)
{
    if (!node->parent)
        return CString(current_dir);
    return entries_directory(node->parent);
}

CString full_path(const FileNode* node)
{
    const CString directory = directory_path(node);
    return join_path(directory, std::size_t(directory.GetLength()), node->name, std::strlen(node->name));
}

int open_entries_directory(const FileNode* directory)
{
    const FileNode* root = directory;
    while (root->parent)
        root = root->parent;
    int root_fd = -1;
    CString root_path;
    try {
        root_path = entries_directory(root);
        root_fd = open_directory(root_path);
    } catch (const std::bad_alloc&) {
        // root_fd is still -1 here, so the check below returns with this errno.
        errno = ENOMEM;
    }
    if (root_fd < 0)
        return -1;
    const int fd = open_below(root_fd, root, root_path, directory);
    // Saved because close may overwrite the errno that open_below left for the caller.
    const int reason = errno;
    close(root_fd);
    errno = reason;
    return fd;
}

double scan_directory(const char* path, FileNode* node)
{
    scan_progress.entries.store(0, std::memory_order_relaxed);
    scan_progress.bytes.store(0, std::memory_order_relaxed);
    scan_progress.out_of_memory.store(false, std::memory_order_relaxed);
    scan_progress.out_of_descriptors.store(false, std::memory_order_relaxed);
    scan_progress.threads.store(1, std::memory_order_relaxed);
    // Stored last, with release: a reader that acquires this pointer also sees the resets above.
    scan_progress.folder.store(path, std::memory_order_release);
    try {
        Scan scan(path, node);
        return scan.run();
    } catch (const std::bad_alloc&) {
        scan_progress.out_of_memory.store(true, std::memory_order_relaxed);
        return 0;
    }
}

std::string folder_being_read()
{
    // Held until the copy is made, so the scan cannot free the characters while they are being
    // read.
    std::lock_guard lock(scan_progress.folder_lock);
    const char* folder = scan_progress.folder.load(std::memory_order_acquire);
    return folder ? folder : "";
}
