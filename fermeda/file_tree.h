// The excerpt picker's in-memory tree of the working directory: the node
// record, the paths of nodes, the recursive scan that builds the tree and
// adds up the sizes of its files, and the release of the tree from its root.
// The scan takes every size from the directory listing and opens no file; it
// does not choose or read an excerpt (that is excerpt.h).
#pragma once

#include "platform/cstring.h"
#include "platform/win_types.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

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

    // Nodes and the paths the scan gives them come from an arena that takes
    // its memory back once the last node is gone: a heap block header and
    // rounding per node and per path would cost a fifth of the memory a node
    // may take, and the release frees no node singly.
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
// Growable, not the original 260 bytes: a working directory may be longer
// than any fixed buffer (and than the system's PATH_MAX).
extern CString current_dir;
// Fills current_dir with the working directory, whatever its length. False,
// with current_dir empty, when there is none to be found (it was removed,
// or a folder above it may not be read).
bool read_current_dir();

// The path of the directory holding node: current_dir for the root, else the
// parent's full path (its stored path, or for the root current_dir joined
// with the root's name). Paths join with one "/" unless the left part
// already ends with it.
CString directory_path(const FileNode* node);
// directory_path(node) joined with node's name.
CString full_path(const FileNode* node);

// Lists the directory at path, hangs one new node per entry under node (whose
// chain must be empty) in listing order, descends into subdirectories and
// returns the sum of the sizes of all files below path. Every directory is
// entered once: where it lies in the tree, or else at the first link to it in
// depth-first listing order; every other way to it keeps an empty node, as do
// directories on the kernel's pseudo file systems (unless the scan started on
// that file system) and directories that cannot be listed. A link to a file
// is a file of size 0. Directories are opened relative to their parent, so
// paths may have any length. The work is shared among the processor's cores,
// at once where the file system is slow to answer, with more threads while
// they wait for it (so that enough requests are in flight to hide its
// latency), and the tree comes out the same as listing one directory after
// the other.
// When memory runs out the scan stops, returns 0 and sets
// scan_progress.out_of_memory; the nodes made so far stay linked. File
// descriptors are a budget (the soft RLIMIT_NOFILE less those open when it
// starts): a directory waits for one rather than going unlisted, and where
// the budget is too small to go on at all, the scan stops as for memory and
// sets scan_progress.out_of_descriptors.
double scan_directory(const char* path, FileNode* node);

// What the running scan has seen, for a progress display on another thread.
// The counters grow per group of entries (relaxed: a reader sees recent
// values, not a consistent pair); scan_directory resets them when it starts.
struct ScanProgress {
    std::atomic<std::uint64_t> entries{0};  // entries listed so far
    std::atomic<std::uint64_t> bytes{0};    // sizes of the files among them
    // Full path of a directory being listed, or null when no scan runs. It
    // may point into entries the scan frees when it ends: read it through
    // folder_being_read().
    std::atomic<const char*> folder{nullptr};
    // Held while folder is copied, and while the scan clears it before
    // freeing what it may point into.
    std::mutex folder_lock;
    // The last scan ran out of memory: its tree is partial and its total 0.
    std::atomic<bool> out_of_memory{false};
    // The last scan could not have the few file descriptors it needs at
    // once (it waits for them while others hold them): as for memory.
    std::atomic<bool> out_of_descriptors{false};
    // Threads scanning: the calling one and its helpers, which start when
    // the scan is worth sharing and grow while they wait for the file
    // system; it never drops during a scan.
    std::atomic<unsigned> threads{0};
};
extern ScanProgress scan_progress;

// A copy of the folder the running scan lists, "" when none runs; safe on
// any thread.
std::string folder_being_read();

// How the scan shares its work, measured defaults; tests change them to
// drive the parallel path on small trees.
struct ScanSharing {
    unsigned threads;              // at first; 0: one per core the process may use
    std::uint64_t parallel_from;   // entries seen before helpers start (unless slow)
    unsigned batch;                // entries looked up as one piece of work, at most
};
extern ScanSharing scan_sharing;

// Opens the directory whose entries hang under directory (the root: the
// working directory, a path of any length), by the chain of names from
// current_dir down, each
// opened relative to the one above, so that any depth works and links are
// followed as the scan followed them. Returns a descriptor the caller
// closes, or -1 with errno set (ENOMEM when memory ran out; it never throws).
int open_entries_directory(const FileNode* directory);
