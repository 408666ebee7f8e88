#include "file_tree.h"

#include "platform/find_file.h"

#include <cstring>
#include <memory_resource>
#include <sys/stat.h>
#include <vector>

char current_dir[PATH_BUFFER_SIZE];

namespace {

// Nodes are only ever freed as whole trees, so a freed node's block is not
// reused: its memory comes back when the last node of all is gone.
std::pmr::monotonic_buffer_resource& node_arena()
{
    static std::pmr::monotonic_buffer_resource arena;
    return arena;
}

std::size_t live_nodes = 0;

// The joining rule with "/": only the last character of dir is looked at, so
// an empty dir gives "/" followed by name. One exact allocation.
CString join_path(const char* dir, std::size_t dir_length, const char* name, std::size_t name_length)
{
    const bool separator = dir_length == 0 || dir[dir_length - 1] != '/';
    CString joined;
    joined.Preallocate(int(dir_length + separator + name_length));
    joined.Append(dir, int(dir_length));
    if (separator)
        joined += '/';
    joined.Append(name, int(name_length));
    return joined;
}

CString join_path(const char* dir, const char* name)
{
    return join_path(dir, std::strlen(dir), name, std::strlen(name));
}

// The path under which directory's entries lie: its stored full path, or for
// the root, whose stored path is empty, current_dir joined with its name.
CString entries_directory(const FileNode* directory)
{
    if (directory->parent)
        return directory->path;
    return join_path(current_dir, directory->name);
}

// A directory being scanned, and the one it was entered from.
struct DirectoryOnPath {
    dev_t device;
    ino_t inode;
    const DirectoryOnPath* up;
};

bool is_on_path(const WIN32_FIND_DATA& entry, const DirectoryOnPath* level)
{
    for (; level; level = level->up)
        if (level->device == entry.device && level->inode == entry.inode)
            return true;
    return false;
}

// A subdirectory found by the listing, to be descended into once the
// listing is closed.
struct Subdirectory {
    FileNode* node;
    dev_t device;
    ino_t inode;
};

// All entries of a directory are read and the listing closed before any
// subdirectory is scanned, so that one listing is open at a time however deep
// the tree is; the tree comes out the same as descending during the listing.
double scan_below(const char* path, FileNode* node, const DirectoryOnPath* on_path)
{
    double total = 0;
    FileNode** link = &node->child;
    WIN32_FIND_DATA find_data;
    HANDLE listing = FindFirstFileA(path, &find_data);
    if (listing == INVALID_HANDLE_VALUE)
        return 0;
    // The listing never reports "." and "..", so every entry becomes a node.
    const CString entries_dir = entries_directory(node);
    std::vector<Subdirectory> subdirectories;
    do {
        const std::size_t name_length = std::strlen(find_data.cFileName);
        FileNode* entry = new FileNode(node);
        entry->path = join_path(entries_dir, std::size_t(entries_dir.GetLength()), find_data.cFileName, name_length);
        entry->name = entry->path.GetString() + (entry->path.GetLength() - int(name_length));
        *link = entry;
        link = &entry->next;
        if (find_data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A directory keeps the size 0 it was created with.
            if (!is_on_path(find_data, on_path))
                subdirectories.push_back({entry, find_data.device, find_data.inode});
        } else {
            entry->size = find_data.nFileSizeLow + find_data.nFileSizeHigh * 4294967296.0;
            total += entry->size;
        }
    } while (FindNextFileA(listing, &find_data));
    FindClose(listing);

    // Whole numbers below 2^53 add exactly in any order.
    for (const Subdirectory& subdirectory : subdirectories) {
        const DirectoryOnPath level{subdirectory.device, subdirectory.inode, on_path};
        total += scan_below(join_path(path, subdirectory.node->name), subdirectory.node, &level);
    }
    return total;
}

}  // namespace

FileNode::FileNode(FileNode* parent) : parent(parent) {}

FileNode::~FileNode()
{
    // Every node below is unhooked before it is deleted, so no destructor
    // runs inside another and neither a long chain nor a deep tree costs
    // stack. The nodes still to free wait on a stack threaded through their
    // parent links, which nothing reads once the release has begun.
    FileNode* pending = nullptr;
    const auto hold = [&pending](FileNode* node) {
        if (node) {
            node->parent = pending;
            pending = node;
        }
    };
    hold(next);
    hold(child);
    while (pending) {
        FileNode* node = pending;
        pending = node->parent;
        hold(node->next);
        hold(node->child);
        node->next = nullptr;
        node->child = nullptr;
        delete node;
    }
}

void* FileNode::operator new(std::size_t size)
{
    void* block = node_arena().allocate(size, alignof(FileNode));
    ++live_nodes;
    return block;
}

void FileNode::operator delete(void* block, std::size_t size) noexcept
{
    node_arena().deallocate(block, size, alignof(FileNode));
    // The last node of every tree hands the arena's memory back to the heap.
    if (--live_nodes == 0)
        node_arena().release();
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

double scan_directory(const char* path, FileNode* node)
{
    struct stat self;
    if (stat(path, &self) != 0)
        return 0;  // the listing could not be started either
    const DirectoryOnPath top{self.st_dev, self.st_ino, nullptr};
    return scan_below(path, node, &top);
}
