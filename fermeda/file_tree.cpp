#include "file_tree.h"

#include "file_tree_scan.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

using namespace tree_scan;

char current_dir[PATH_BUFFER_SIZE];
ScanProgress scan_progress;
ScanSharing scan_sharing{0, 2000, 512};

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
    try {
        root_fd = open(entries_directory(root), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
    }
    if (root_fd < 0)
        return -1;
    const int fd = open_below(root_fd, root, directory);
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
    scan_progress.threads.store(1, std::memory_order_relaxed);
    scan_progress.folder.store(path, std::memory_order_relaxed);
    try {
        Scan scan(path, node);
        return scan.run();
    } catch (const std::bad_alloc&) {
        scan_progress.out_of_memory.store(true, std::memory_order_relaxed);
        return 0;
    }
}
