#include "file_tree_scan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/magic.h>
#include <new>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace tree_scan {

int open_below(int base_fd, const FileNode* top, const CString& top_path, const FileNode* directory)
{
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (directory != top) {
        // The rest of its path in one request, where it is short enough: a
        // request per name costs a descriptor opened and closed per name.
        const auto top_length = std::size_t(top_path.GetLength());
        const std::size_t skip = top_length + needs_separator(top_path, top_length);
        const CString& path = directory->path;
        const auto length = std::size_t(path.GetLength());
        if (length > skip && length - skip < std::size_t(PATH_BUFFER_SIZE) &&
            std::memcmp(path.GetString(), top_path.GetString(), top_length) == 0)
            return openat(base_fd, path.GetString() + skip, flags);
    }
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
        const int below = openat(fd, *name, flags);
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

int open_directory(const char* path)
{
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    const std::string_view whole(path);
    if (whole.size() < std::size_t(PATH_BUFFER_SIZE))
        return open(path, flags);
    int fd = open(whole[0] == '/' ? "/" : ".", flags);
    std::size_t start = 0;
    while (fd >= 0 && start < whole.size()) {
        std::size_t end = whole.find('/', start);
        if (end == std::string_view::npos)
            end = whole.size();
        if (end > start) {
            const std::string name(whole.substr(start, end - start));
            const int below = openat(fd, name.c_str(), flags);
            const int reason = errno;
            close(fd);
            fd = below;
            errno = reason;
        }
        start = end + 1;
    }
    return fd;
}

namespace {

// Descriptors this process has open now, or -1 where it cannot tell.
int descriptors_open()
{
    DIR* listing = opendir("/proc/self/fd");
    if (!listing)
        return -1;
    int count = -1;  // the listing's own
    while (const dirent* entry = readdir(listing))
        count += entry->d_name[0] != '.';
    closedir(listing);
    return count;
}

}  // namespace

int descriptor_budget()
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return 0;
    const rlim_t limit = std::min<rlim_t>(files.rlim_cur, 1 << 20);
    const int open_now = descriptors_open();
    if (open_now < 0)
        return int(limit / 2);
    const int left = int(limit) - open_now;
    // Spare ones for what the scan opens besides directories (the mount
    // table, the scheduler's counts of its threads) and for the program's
    // other threads, which draw a window meanwhile.
    return left - scan_spare_descriptors - std::min(16, left / 8);
}

bool Scan::take_fds(int count)
{
    int taken = fds_taken_.load();
    do {
        if (taken + count > fd_total_.load())
            return false;
    } while (!fds_taken_.compare_exchange_weak(taken, taken + count));
    return true;
}

void Scan::give_fds(int count)
{
    fds_taken_.fetch_sub(count);
    if (parked_count_.load() > 0)
        unpark();
}

// Both counts sequentially consistent: either the parking thread sees the
// descriptor given back, or the giving thread sees it parked.
bool Scan::park(Directory* directory, int count)
{
    std::lock_guard lock(mutex_);
    parked_count_.fetch_add(1);
    if (take_fds(count)) {
        parked_count_.fetch_sub(1);
        return false;
    }
    directory->next_work = parked_;
    parked_ = directory;
    ++outstanding_;
    return true;
}

// One parked directory back to the stack per descriptor given back: more
// would only park again.
void Scan::unpark()
{
    bool wake;
    {
        std::lock_guard lock(mutex_);
        Work* work = parked_;
        if (!work)
            return;
        parked_ = work->next_work;
        parked_count_.fetch_sub(1);
        wake = stack(work);
    }
    if (wake)
        changed_.notify_one();
}

int Scan::descriptors_to_open(const Directory* directory) const
{
    if (directory->holds_parent_fd || !directory->parent)
        return 1;
    // The rest of its path below the root in one request, or name by name.
    return directory->node->path.GetLength() - root_path_.GetLength() < PATH_BUFFER_SIZE ? 1 : 2;
}

bool Scan::may_hold_for_subdirectories()
{
    if (none_held_for_subdirectories_)
        return false;
    int held = shared_holds_.load();
    do {
        // Room is always left for the root's, one for each thread and one
        // more for a walk down a path too long for one request.
        if (held + 1 > fd_total_.load() - 2 - int(scan_progress.threads.load(std::memory_order_relaxed)))
            return false;
    } while (!shared_holds_.compare_exchange_weak(held, held + 1));
    return true;
}

// Descriptors in use by someone else: the budget shrinks, and where it no
// longer lets the scan go on, the scan stops short, as for want of memory.
void Scan::descriptors_short()
{
    if (fd_total_.fetch_sub(1) - 1 < fewest_descriptors)
        out_of_descriptors();
}

int Scan::open_listed(Directory* directory)
{
    Directory* parent = directory->parent;
    if (!directory->holds_parent_fd) {
        // From the nearest directory above whose descriptor is still open
        // (held for the walk, so that it stays open), else from the root.
        Directory* above = parent;
        while (above && !hold_open(above))
            above = above->parent;
        const int fd = above ? open_below(above->fd, above->node, entries_path(above), directory->node)
                             : open_below(root_fd_, root_, root_path_, directory->node);
        const int reason = errno;
        if (above)
            release(above);
        // Its own stays taken.
        give_fds(descriptors_to_open(directory) - (fd >= 0));
        errno = reason;
        return fd;
    }
    // Not through a link that took the entry's place since it was looked at.
    const int fd = openat(parent->fd, directory->node->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int reason = errno;
    if (fd < 0)
        give_fds(1);
    release(parent);
    errno = reason;
    return fd;
}

bool Scan::hold_open(Directory* directory)
{
    int holders = directory->unopened.load(std::memory_order_acquire);
    while (holders > 0)
        if (directory->unopened.compare_exchange_weak(holders, holders + 1, std::memory_order_acq_rel))
            return true;
    return false;
}

void Scan::release(Directory* directory)
{
    if (directory->unopened.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        close(directory->fd);
        directory->fd = -1;
        if (directory->holds_for_subdirectories)
            shared_holds_.fetch_sub(1);
        give_fds(1);
    }
}

}  // namespace tree_scan
