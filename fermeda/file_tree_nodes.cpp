#include "file_tree_scan.h"

#include <cstring>
#include <malloc.h>

namespace tree_scan {

std::vector<std::unique_ptr<NodeArena>>& arenas()
{
    static std::vector<std::unique_ptr<NodeArena>> all;
    return all;
}

NodeArena& shared_arena()
{
    static NodeArena arena;
    return arena;
}

std::atomic<long> live_nodes{0};
thread_local NodeArena* own_arena = nullptr;

namespace {

// The last node of all hands the arenas' memory back to the heap.
void forget_nodes(long count) noexcept
{
    if (live_nodes.fetch_sub(count, std::memory_order_acq_rel) == count) {
        shared_arena().memory.release();
        for (const auto& arena : arenas())
            arena->memory.release();
        // The heap keeps freed pages that lie between live blocks; a big
        // tree's would stay with the process for the life of its window.
        malloc_trim(0);
    }
}

std::pmr::monotonic_buffer_resource& node_memory()
{
    return own_arena ? own_arena->memory : shared_arena().memory;
}

}  // namespace

bool needs_separator(const char* dir, std::size_t dir_length)
{
    return dir_length == 0 || dir[dir_length - 1] != '/';
}

CString join_path(const char* dir, std::size_t dir_length, const char* name, std::size_t name_length)
{
    const bool separator = needs_separator(dir, dir_length);
    CString joined;
    joined.Preallocate(int(dir_length + separator + name_length));
    joined.Append(dir, int(dir_length));
    if (separator)
        joined += '/';
    joined.Append(name, int(name_length));
    return joined;
}

FileNode* new_node(FileNode* parent, const CString& dir, const char* name)
{
    const auto dir_length = std::size_t(dir.GetLength());
    const std::size_t name_length = std::strlen(name);
    const bool separator = needs_separator(dir, dir_length);
    void* block = node_memory().allocate(CString::PlacedSize(dir_length + separator + name_length), alignof(int));
    CString path = CString::Placed(block, {{dir.GetString(), dir_length}, {"/", separator}, {name, name_length}});
    auto* node = new FileNode(parent);
    node->path = std::move(path);
    node->name = node->path.GetString() + (node->path.GetLength() - int(name_length));
    return node;
}

CString entries_directory(const FileNode* directory)
{
    if (directory->parent)
        return directory->path;
    return join_path(current_dir, std::size_t(current_dir.GetLength()), directory->name, std::strlen(directory->name));
}

}  // namespace tree_scan

using namespace tree_scan;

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
    long freed = 0;
    while (pending) {
        FileNode* node = pending;
        pending = node->parent;
        hold(node->next);
        hold(node->child);
        node->next = nullptr;
        node->child = nullptr;
        // In place: the memory is the arenas', and the count drops once.
        node->~FileNode();
        ++freed;
    }
    if (freed)
        forget_nodes(freed);
}

void* FileNode::operator new(std::size_t size)
{
    if (NodeArena* arena = own_arena) {
        void* block = arena->memory.allocate(size, alignof(FileNode));
        ++arena->made;
        return block;
    }
    void* block = shared_arena().memory.allocate(size, alignof(FileNode));
    live_nodes.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void FileNode::operator delete(void*, std::size_t) noexcept
{
    forget_nodes(1);
}
