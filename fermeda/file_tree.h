// The excerpt picker's in-memory tree of the working directory: the node
// record, the paths of nodes, the recursive scan that builds the tree and
// adds up the sizes of its files, and the release of the tree from its root.
// The scan takes every size from the directory listing and opens no file; it
// does not choose or read an excerpt (that is excerpt.h).
#pragma once

#include "platform/cstring.h"
#include "platform/win_types.h"

#include <cstddef>

// One file or directory of the tree, or the root, which stands for the
// scanned directory itself. A node owns what its child and next point to.
struct FileNode {
    // An empty node under parent (null for the root); the caller links it in.
    explicit FileNode(FileNode* parent);
    // Frees the whole subtree below child and the rest of the chain after
    // next, without nesting one call per node.
    ~FileNode();
    FileNode(const FileNode&) = delete;
    FileNode& operator=(const FileNode&) = delete;

    // Nodes come from an arena that takes its memory back once the last node
    // is gone: a heap block header and rounding per node would cost a fifth
    // of the memory a node may take, and the release frees no node singly.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    FileNode* next = nullptr;
    FileNode* child = nullptr;
    FileNode* parent;
    // The entry's own name, zero-terminated. Compact: it points at the tail
    // of path, which always ends with the name; "" for the root.
    const char* name = "";
    CString path;  // the full path; empty for the root
    double size = 0;  // bytes for a file, 0 for a directory and the root
};

// The working directory, where the scan starts: the root's directory path.
// Sized for any path the system reports, not for the original 260 bytes.
extern char current_dir[PATH_BUFFER_SIZE];

// The path of the directory holding node: current_dir for the root, else the
// parent's full path (its stored path, or for the root current_dir joined
// with the root's name). Paths join with one "/" unless the left part
// already ends with it.
CString directory_path(const FileNode* node);
// directory_path(node) joined with node's name.
CString full_path(const FileNode* node);

// Lists the directory at path, hangs one new node per entry under node (whose
// chain must be empty) in listing order, descends into every subdirectory
// and returns the sum of the sizes of all files below path. A directory that
// cannot be listed adds no entries and 0. A directory that is already being
// scanned further up (same device and inode, reached through a link) keeps
// its node without entries, so every scan ends.
double scan_directory(const char* path, FileNode* node);
