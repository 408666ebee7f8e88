#include "file_tree_scan.h"

#include <algorithm>
#include <vector>

namespace tree_scan {

Scan::Shard& Scan::shard_of(const DirectoryKey& key)
{
    return shards_[KeyHash{}(key) % shard_count];
}

// Without the shard's lock: only while no expansion runs.
Directory* Scan::find_entered(const DirectoryKey& key)
{
    const Shard& shard = shard_of(key);
    if (shard.slots.empty())
        return nullptr;
    const std::size_t mask = shard.slots.size() - 1;
    for (std::size_t slot = KeyHash{}(key) / shard_count & mask;; slot = (slot + 1) & mask) {
        Directory* held = shard.slots[slot];
        if (!held || held->key == key)
            return held;
    }
}

bool Scan::may_enter(Directory* directory, int fd)
{
    const dev_t above = directory->parent && !directory->link ? directory->parent->key.device : root_device_;
    if (directory->key.device != above && directory->key.device != root_device_ &&
        is_kernel_file_system(fd, directory->key.device))
        return false;
    directory->expansion = expansion_;
    Shard& shard = shard_of(directory->key);
    Directory* first = nullptr;
    {
        std::lock_guard lock(shard.mutex);
        if (4 * (shard.used + 1) > 3 * shard.slots.size()) {
            std::vector<Directory*> grown(std::max<std::size_t>(16, 2 * shard.slots.size()));
            const std::size_t mask = grown.size() - 1;
            for (Directory* held : shard.slots) {
                if (!held)
                    continue;
                std::size_t slot = KeyHash{}(held->key) / shard_count & mask;
                while (grown[slot])
                    slot = (slot + 1) & mask;
                grown[slot] = held;
            }
            shard.slots.swap(grown);
        }
        const std::size_t mask = shard.slots.size() - 1;
        std::size_t slot = KeyHash{}(directory->key) / shard_count & mask;
        while (shard.slots[slot] && !(shard.slots[slot]->key == directory->key))
            slot = (slot + 1) & mask;
        first = shard.slots[slot];
        if (!first) {
            shard.slots[slot] = directory;
            ++shard.used;
            return true;
        }
    }
    if (first->expansion != expansion_)
        return false;
    // A second way to one directory in this expansion (a bind mount): the
    // settling walk keeps the first; only a way back up would never end.
    for (const Directory* up = directory->parent; up; up = up->parent)
        if (up->key == directory->key)
            return false;
    return true;
}

namespace {

// The sizes of the files below directory, all of which a second way to it
// takes away from the total.
double bytes_below(const FileNode* directory)
{
    double bytes = 0;
    std::vector<const FileNode*> pending{directory->child};
    while (!pending.empty()) {
        const FileNode* node = pending.back();
        pending.pop_back();
        for (; node; node = node->next) {
            bytes += node->size;
            if (node->child)
                pending.push_back(node->child);
        }
    }
    return bytes;
}

}  // namespace

// Walks the expansions' result in depth-first listing order: the first way
// to a directory keeps its entries, a later one (a second mount of it) loses
// them, and a link to a directory no expansion entered brings it in.
double Scan::settle(Directory* top)
{
    if (!top->listed)
        return 0;
    top->settled = true;
    double lost = 0;
    std::vector<Directory*> stack{top->first_sub};
    while (!stack.empty() && !stopping_.load(std::memory_order_relaxed)) {
        Directory* directory = stack.back();
        if (!directory) {
            stack.pop_back();
            continue;
        }
        stack.back() = directory->next_sub;
        if (directory->link) {
            if (find_entered(directory->key))
                continue;
            ++expansion_;
            expand(directory);
        }
        if (!directory->listed)
            continue;
        Directory* first = find_entered(directory->key);
        if (first->settled) {
            lost += bytes_below(directory->node);
            lost_entries_.push_back(directory->node->child);
            directory->node->child = nullptr;
            continue;
        }
        first->settled = true;
        stack.push_back(directory->first_sub);
    }
    return listed_bytes_.load() - lost;
}

}  // namespace tree_scan
