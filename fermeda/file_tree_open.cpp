#include "file_tree_scan.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <linux/magic.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace tree_scan {

int open_below(int base_fd, const FileNode* top, const FileNode* directory)
{
    std::vector<const char*> names;
    try {
        for (const FileNode* node = directory; node && node != top; node = node->parent)
            names.push_back(node->name);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return -1;
    }
    // A copy, not "." opened below it: that would need the right to search
    // a directory that may only be read.
    int fd = fcntl(base_fd, F_DUPFD_CLOEXEC, 0);
    for (auto name = names.rbegin(); fd >= 0 && name != names.rend(); ++name) {
        const int below = openat(fd, *name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int reason = errno;
        close(fd);
        fd = below;
        errno = reason;
    }
    return fd;
}

namespace {

bool is_devtmpfs(dev_t device)
{
    // devtmpfs reports the type of tmpfs, so only its mount entry tells.
    std::ifstream mounts("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::string line;
    while (std::getline(mounts, line)) {
        const std::size_t field = line.find(' ', line.find(' ') + 1) + 1;
        const std::size_t end = line.find(' ', field);
        const std::size_t type = line.find(" - ");
        if (line.compare(field, end - field, wanted) == 0 && type != std::string::npos)
            return line.compare(type + 3, 9, "devtmpfs ") == 0;
    }
    return false;
}

}  // namespace

bool is_kernel_file_system(int fd, dev_t device)
{
    struct statfs info;
    if (fstatfs(fd, &info) != 0)
        return false;
    switch (info.f_type) {
    case PROC_SUPER_MAGIC: case SYSFS_MAGIC: case DEVPTS_SUPER_MAGIC: case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC: case SECURITYFS_MAGIC: case CGROUP_SUPER_MAGIC: case CGROUP2_SUPER_MAGIC:
    case PSTOREFS_MAGIC: case BPF_FS_MAGIC: case 0x62656570 /* configfs */: case EFIVARFS_MAGIC:
    case 0x65735543 /* fusectl */: case 0x19800202 /* mqueue */: case HUGETLBFS_MAGIC:
    case BINFMTFS_MAGIC:
        return true;
    case TMPFS_MAGIC:
        return is_devtmpfs(device);
    default:
        return false;
    }
}

int Scan::open_listed(Directory* directory)
{
    Directory* parent = directory->parent;
    if (!directory->holds_parent_fd)
        return open_below(root_fd_, root_, directory->node);
    // Not through a link that took the entry's place since it was looked at.
    const int fd = openat(parent->fd, directory->node->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int reason = errno;
    release(parent);
    errno = reason;
    return fd;
}

void Scan::release(Directory* directory)
{
    if (directory->unopened.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        close(directory->fd);
        directory->fd = -1;
        held_fds_.fetch_sub(1, std::memory_order_relaxed);
    }
}

}  // namespace tree_scan
