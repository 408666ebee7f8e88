// The scan on a tree made from the input in a temporary directory (files of
// any size, directories, links to files, to directories inside and outside
// the tree and to nowhere, directories that cannot be listed or whose
// entries cannot be looked at), shared among a few threads in small pieces,
// against a plain walk of the same rules: the same nodes in listing order,
// their paths and sizes, and the same total. Rules: every entry but "." and
// ".." is a node; a file counts its size, a link to a file or to nowhere 0;
// each directory is entered once, where it lies in the tree, or else at the
// first link to it in depth-first listing order (entering it enters all that
// lies below it, links not followed), and every other way to it keeps an
// empty node, as do a directory that cannot be listed and one on the
// kernel's file systems.
//
// Run as root, the scan and the walk run with nobody's rights, so that
// unreadable directories stay unreadable.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "file_tree.h"

namespace {

constexpr uid_t nobody = 65534;
std::string base;  // made once, holds the tree and the outside directory

// With root's rights back, so that the failing input can be written.
void check(bool same)
{
    if (same)
        return;
    if (seteuid(getuid()) != 0)
        std::perror("seteuid");
    std::abort();
}

struct Node {
    std::string name;
    double size = 0;
    std::vector<Node> entries;
};

using Key = std::pair<dev_t, ino_t>;

Key key_of(const struct stat& status)
{
    return {status.st_dev, status.st_ino};
}

class Walk {
public:
    explicit Walk(const std::string& root)
    {
        struct stat status;
        check(stat(root.c_str(), &status) == 0);
        enter(root, key_of(status));
        settled_.insert(key_of(status));
    }

    double walk(const std::string& path, Node& node)
    {
        DIR* listing = opendir(path.c_str());
        if (!listing)
            return 0;
        double total = 0;
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            Node& added = node.entries.emplace_back(Node{name, 0, {}});
            const std::string inner = path + "/" + name;
            struct stat own;
            if (lstat(inner.c_str(), &own) != 0)
                continue;
            if (S_ISLNK(own.st_mode)) {
                struct stat target;
                if (stat(inner.c_str(), &target) != 0 || !S_ISDIR(target.st_mode) || entered_.count(key_of(target)) ||
                    on_kernel_file_system(inner))
                    continue;
                enter(inner, key_of(target));
                settled_.insert(key_of(target));
                total += walk(inner, added);
            } else if (S_ISDIR(own.st_mode)) {
                if (settled_.insert(key_of(own)).second)
                    total += walk(inner, added);
            } else {
                added.size = double(own.st_size);
                total += added.size;
            }
        }
        closedir(listing);
        return total;
    }

private:
    // The tree's links reach only these two of the kernel's file systems.
    static bool on_kernel_file_system(const std::string& path)
    {
        struct statfs status;
        return statfs(path.c_str(), &status) == 0 &&
               (status.f_type == PROC_SUPER_MAGIC || status.f_type == SYSFS_MAGIC);
    }

    // The directory and every one below it that listing without following
    // links reaches.
    void enter(const std::string& path, const Key& key)
    {
        if (!entered_.insert(key).second)
            return;
        DIR* listing = opendir(path.c_str());
        if (!listing)
            return;
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            struct stat own;
            if (name != "." && name != ".." && lstat((path + "/" + name).c_str(), &own) == 0 && S_ISDIR(own.st_mode))
                enter(path + "/" + name, key_of(own));
        }
        closedir(listing);
    }

    std::set<Key> entered_;
    std::set<Key> settled_;
};

void compare(const FileNode& scanned, const Node& walked, const std::string& path)
{
    const FileNode* entry = scanned.child;
    for (const Node& expected : walked.entries) {
        check(entry != nullptr);
        const std::string inner = path + "/" + expected.name;
        check(entry->parent == &scanned);
        check(std::string(entry->name) == expected.name);
        check(entry->path == inner.c_str());
        check(entry->size == expected.size);
        compare(*entry, expected, inner);
        entry = entry->next;
    }
    check(entry == nullptr);
}

// The input as steps of four bytes: what to make, where, and two operands.
// Directories are closed once everything is made, so that their entries
// can be made first.
using Closing = std::vector<std::pair<std::string, mode_t>>;

void make_tree(const std::uint8_t* data, std::size_t size, const std::string& root, Closing& closing)
{
    // Not listable, or listable with entries that cannot be looked at.
    const mode_t closed_modes[] = {0, 0111, 0444};
    std::vector<std::string> directories = {root, base + "/outside"};
    std::vector<std::string> entries = {base + "/outside/file"};
    for (std::size_t at = 0; at + 4 <= size && entries.size() < 40; at += 4) {
        const std::string path = directories[data[at + 1] % directories.size()] + "/e" + std::to_string(entries.size());
        switch (data[at] % 8) {
        case 0:
        case 1: {
            const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
            check(fd >= 0);
            if (ftruncate(fd, off_t(data[at + 2]) << (data[at + 3] % 37)) != 0) {
                // Too big for the file system: it keeps the size stat reads.
            }
            close(fd);
            break;
        }
        case 2:
            check(mkdir(path.c_str(), 0755) == 0);
            directories.push_back(path);
            break;
        case 3: {
            // Any directory made so far, the one holding the tree, or one of
            // the kernel's.
            const std::string others[] = {base, "/proc/sys", "/sys/kernel"};
            const std::size_t target = data[at + 2] % (directories.size() + std::size(others));
            const std::string& to = target < directories.size() ? directories[target] : others[target - directories.size()];
            check(symlink(to.c_str(), path.c_str()) == 0);
            break;
        }
        case 4:
            check(symlink(entries[data[at + 2] % entries.size()].c_str(), path.c_str()) == 0);
            break;
        case 5:
            check(symlink((base + "/nowhere").c_str(), path.c_str()) == 0);
            break;
        case 6:
            check(mkdir(path.c_str(), 0755) == 0);
            directories.push_back(path);
            closing.emplace_back(path, closed_modes[data[at + 3] % 3]);
            break;
        case 7:
            // Not the root: a program cannot start in a directory it may
            // not search.
            closing.emplace_back(directories[1 + data[at + 2] % (directories.size() - 1)],
                                 closed_modes[data[at + 3] % 3]);
            continue;
        }
        entries.push_back(path);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Memory-backed where there is one: making and removing inodes on a disk
    // file system takes most of a run.
    const std::filesystem::path shared_memory = "/dev/shm";
    std::error_code no_shared_memory;
    const std::filesystem::path temp = std::filesystem::is_directory(shared_memory, no_shared_memory)
                                           ? shared_memory
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (temp / "fuzz-scan-XXXXXX").string();
    check(mkdtemp(pattern.data()) != nullptr);
    base = pattern;
    check(chmod(base.c_str(), 0755) == 0);
    std::atexit([] { std::filesystem::remove_all(base); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string root = base + "/tree";
    check(mkdir(root.c_str(), 0755) == 0);
    check(mkdir((base + "/outside").c_str(), 0755) == 0);
    close(open((base + "/outside/file").c_str(), O_CREAT | O_WRONLY, 0644));
    Closing closing;
    make_tree(data, size, root, closing);
    for (const auto& [path, mode] : closing)
        check(chmod(path.c_str(), mode) == 0);

    const bool as_root = geteuid() == 0;
    if (as_root)
        check(seteuid(nobody) == 0);
    current_dir = root.c_str();
    // Helpers from the first entry on, and pieces of a few entries, so that
    // small trees take the parallel path too.
    const std::uint8_t sharing = size > 0 ? data[size - 1] : 0;
    scan_sharing = {1u + sharing % 4u, 0, 1u + sharing / 4u % 8u};
    {
        FileNode tree(nullptr);
        const double total = scan_directory(root.c_str(), &tree);
        check(!scan_progress.out_of_memory);
        Node walked;
        check(Walk(root).walk(root, walked) == total);
        compare(tree, walked, root);
    }
    if (as_root)
        check(seteuid(0) == 0);

    for (const auto& [path, mode] : closing)
        chmod(path.c_str(), 0755);
    std::filesystem::remove_all(root);
    std::filesystem::remove_all(base + "/outside");
    return 0;
}
