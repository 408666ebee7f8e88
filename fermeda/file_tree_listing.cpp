#include "file_tree_scan.h"

#include "platform/find_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace tree_scan {

// Opens directory and enters it, with its descriptors taken: entered, it
// holds its descriptor; skipped (it cannot be opened, or may_enter refuses
// it), it has given them back; short of descriptors, it has given them back
// too and is to open by its chain of names, once it has them.
Scan::Entry Scan::enter(Directory* directory)
{
    const int fd = open_listed(directory);
    if (fd < 0) {
        if (errno == ENOMEM)
            out_of_memory();
        if (errno != EMFILE && errno != ENFILE)
            return Entry::skipped;
        descriptors_short();
        directory->holds_parent_fd = false;
        return Entry::short_of_descriptors;
    }
    struct stat self;
    bool enter = fstat(fd, &self) == 0;
    if (enter) {
        directory->key = {self.st_dev, self.st_ino};
        try {
            enter = may_enter(directory, fd);
        } catch (const std::bad_alloc&) {
            out_of_memory();
            enter = false;
        }
    }
    if (!enter) {
        close(fd);
        give_fds(1);
        return Entry::skipped;
    }
    directory->fd = fd;
    directory->unopened.store(1, std::memory_order_relaxed);
    directory->listed = true;
    directory->unfinished.store(1, std::memory_order_relaxed);
    scan_progress.folder.store(entries_path(directory).GetString(), std::memory_order_release);
    return Entry::entered;
}

Work* Scan::list(Directory* directory)
{
    // Opening through the parent (or the root's copy) and identifying: two
    // requests, which tell how long the file system takes to answer. A walk
    // down a chain of names takes one per name and tells nothing.
    RequestTiming timing = time_requests();
    for (;;) {
        if (stopping_.load(std::memory_order_relaxed)) {
            if (directory->holds_parent_fd)
                release(directory->parent);
            return nullptr;
        }
        const int needed = descriptors_to_open(directory);
        if (!take_fds(needed)) {
            if (park(directory, needed))
                return nullptr;
            timing = time_requests();
        }
        const bool timed = directory->holds_parent_fd || !directory->parent;
        const Entry entry = enter(directory);
        if (entry == Entry::skipped)
            return nullptr;
        if (entry == Entry::entered) {
            if (timed)
                note_requests(timing, 2);
            break;
        }
    }
    const int fd = directory->fd;

    // Names are read here while full batches are looked up elsewhere; the
    // last batch is this thread's own.
    WIN32_FIND_DATA find_data;
    HANDLE listing = FindFirstFileA(fd, &find_data);
    bool more = listing != INVALID_HANDLE_VALUE;
    if (!more && errno == ENOMEM)
        out_of_memory();
    unsigned limit = batch_limit();
    Batch* batch = nullptr;
    Batch** batch_link = &directory->first_batch;
    try {
        unsigned count = 0;
        while (more) {
            if (!batch) {
                batch = new Batch(directory);
                *batch_link = batch;
                batch_link = &batch->next;
            }
            // A directory the listing names as such needs no look-up: its
            // own listing opens and identifies it.
            batch->names += find_data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? known_directory : unknown;
            batch->names.append(reinterpret_cast<const char*>(&find_data.inode), sizeof(ino_t));
            batch->names.append(find_data.cFileName, std::strlen(find_data.cFileName) + 1);
            ++batch->count;
            more = FindNextFileA(listing, &find_data);
            if (!more && errno == ENOMEM)
                out_of_memory();
            if (more && ++count >= limit && worth_sharing()) {
                directory->unfinished.fetch_add(1, std::memory_order_relaxed);
                push(batch);
                batch = nullptr;
                count = 0;
                limit = batch_limit();
            }
        }
    } catch (const std::bad_alloc&) {
        out_of_memory();
    }
    if (listing != INVALID_HANDLE_VALUE)
        FindClose(listing);
    if (batch) {
        if (Directory* next = start_subdirectories(batch)) {
            // The names go to another thread; this one lists on.
            directory->unfinished.fetch_add(1, std::memory_order_relaxed);
            push(batch);
            if (Work* more = finish_part(directory))
                push(more);
            return next;
        }
        look_up(batch, fd);
    }
    return finish_part(directory);
}

namespace {

// The entry after the one whose kind is at kind, in a batch's names; only
// the first count of them are whole.
char* next_name(char* kind)
{
    const char* name = kind + 1 + sizeof(ino_t);
    return kind + 1 + sizeof(ino_t) + std::strlen(name) + 1;
}

// Links the node of the started directory whose kind is at kind into the
// batch's chain and marks it linked.
Directory* link_started_node(Batch* batch, char* kind)
{
    Directory* sub;
    std::memcpy(&sub, kind + 1, sizeof sub);
    *batch->link = sub->node;
    batch->link = &sub->node->next;
    *kind = linked_directory;
    return sub;
}

// Names that are worth another thread's look-up while this one lists on.
constexpr unsigned look_ups_to_share = 8;

}  // namespace

// A directory with enough names to look up, once the scan is shared: its
// subdirectories start before the look-up, which then goes to another
// thread, so that a chain of directories holding files is listed by one
// thread while others look the files up. Their nodes are made ahead of the
// others; the look-up links them in listing order. Returns the first one
// for this thread (the others are pushed), or null when nothing started.
Directory* Scan::start_subdirectories(Batch* batch)
{
    // Worth it once the scan is big enough to share, or slow.
    if (stopping_.load(std::memory_order_relaxed) || batch->count < look_ups_to_share ||
        (!slow() && (threads_ < 2 || scan_progress.entries.load(std::memory_order_relaxed) < scan_sharing.parallel_from)))
        return nullptr;
    Directory* directory = batch->owner;
    unsigned look_ups = 0;
    char* kind = batch->names.data();
    for (std::uint32_t i = 0; i < batch->count; ++i, kind = next_name(kind))
        look_ups += *kind == unknown;
    if (look_ups < look_ups_to_share || look_ups == batch->count)
        return nullptr;
    // Its subdirectories open through its descriptor, which stays open.
    if (!directory->holds_for_subdirectories && !may_hold_for_subdirectories())
        return nullptr;
    directory->holds_for_subdirectories = true;
    const CString& dir_path = entries_path(directory);
    Directory* first = nullptr;
    try {
        kind = batch->names.data();
        for (std::uint32_t i = 0; i < batch->count; ++i, kind = next_name(kind)) {
            if (*kind != known_directory)
                continue;
            // Every allocation before the node: a node made is a node linked.
            void* record = record_memory->allocate(sizeof(Directory), alignof(Directory));
            FileNode* node = new_node(directory->node, dir_path, kind + 1 + sizeof(ino_t));
            auto* sub = new (record) Directory(node, directory, false);
            sub->started = true;
            sub->holds_parent_fd = true;
            directory->unopened.fetch_add(1, std::memory_order_relaxed);
            std::memcpy(kind + 1, &sub, sizeof sub);
            *kind = started_directory;
            if (first)
                push(sub);
            else
                first = sub;
        }
    } catch (const std::bad_alloc&) {
        out_of_memory();
    }
    return first;
}

// Leaves every node it made linked into the batch's chain, also when
// memory runs out.
void Scan::look_up(Batch* batch, int fd)
{
    if (!stopping_.load(std::memory_order_relaxed)) {
        try {
            look_up_names(batch, fd);
        } catch (const std::bad_alloc&) {
            out_of_memory();
        }
    }
    if (stopping_.load(std::memory_order_relaxed))
        link_started(batch);
}

// After a failure: started directories' nodes, which other threads may be
// filling, still go into the tree, so that it frees them with the rest.
void Scan::link_started(Batch* batch)
{
    char* kind = batch->names.data();
    for (std::uint32_t i = 0; i < batch->count; ++i, kind = next_name(kind))
        if (*kind == started_directory)
            link_started_node(batch, kind);
}

namespace {

// Looked up in the order of their inodes, which the kernel keeps near each
// other in memory and on disk; the nodes keep the listing's order.
enum : std::uint8_t { found = 1, gone = 2, is_directory = 4, is_link = 8 };
struct Slot {
    std::uint64_t value;  // the listing's inode, then the size or a link's target inode
    dev_t device;         // a link's target
    std::uint32_t offset; // of the kind in names
    std::uint8_t state;
};

// One slot per name of batch, looked up in the directory open as fd (a
// directory the listing named as such needs none); returns the look-ups made.
unsigned look_at_names(Batch* batch, int fd, std::vector<Slot>& slots)
{
    char* kind = batch->names.data();
    for (Slot& slot : slots) {
        std::memcpy(&slot.value, kind + 1, sizeof(ino_t));
        slot.offset = std::uint32_t(kind - batch->names.data());
        kind = next_name(kind);
    }
    std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.value < b.value; });
    WIN32_FIND_DATA find_data;
    unsigned look_ups = 0;
    for (Slot& slot : slots) {
        const char* name_kind = batch->names.data() + slot.offset;
        if (*name_kind == known_directory || *name_kind == started_directory) {
            slot.state = found | is_directory;
            continue;
        }
        ++look_ups;
        if (!FindFileDetails(fd, name_kind + 1 + sizeof(ino_t), &find_data)) {
            slot.state = errno == ENOENT ? gone : 0;
            continue;
        }
        slot.state = found;
        slot.value = find_data.nFileSizeLow + std::uint64_t(find_data.nFileSizeHigh) * 4294967296ull;
        if (find_data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            slot.state |= is_directory;
            if (find_data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                slot.state |= is_link;
                slot.value = find_data.inode;
                slot.device = find_data.device;
            }
        }
    }
    std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.offset < b.offset; });
    return look_ups;
}

}  // namespace

// Looks the names up in the directory open as fd and links their nodes in
// listing order.
void Scan::look_up_names(Batch* batch, int fd)
{
    Directory* directory = batch->owner;
    const CString& dir_path = entries_path(directory);
    std::uint64_t entries = 0;
    double bytes = 0;
    std::vector<Slot> slots(batch->count);
    const RequestTiming timing = time_requests();
    const unsigned look_ups = look_at_names(batch, fd, slots);
    if (look_ups)
        note_requests(timing, look_ups);
    for (const Slot& slot : slots) {
        if (slot.state & gone)
            continue;  // gone since it was listed
        char* kind = batch->names.data() + slot.offset;
        if (*kind == started_directory) {
            Directory* sub = link_started_node(batch, kind);
            ++entries;
            *batch->sub_link = sub;
            batch->sub_link = &sub->next_sub;
            continue;
        }
        FileNode* node = new_node(directory->node, dir_path, kind + 1 + sizeof(ino_t));
        *batch->link = node;
        batch->link = &node->next;
        ++entries;
        // An entry that cannot be looked at is a file of size 0.
        if (!(slot.state & found))
            continue;
        if (slot.state & is_directory) {
            const bool link = slot.state & is_link;
            Directory* sub = make_directory(node, directory, link);
            if (link)
                sub->key = {slot.device, ino_t(slot.value)};
            *batch->sub_link = sub;
            batch->sub_link = &sub->next_sub;
        } else {
            node->size = double(slot.value);
            bytes += node->size;
        }
    }
    // Whole numbers below 2^53 add exactly in any order.
    listed_bytes_.fetch_add(bytes, std::memory_order_relaxed);
    scan_progress.entries.fetch_add(entries, std::memory_order_relaxed);
    scan_progress.bytes.fetch_add(std::uint64_t(bytes), std::memory_order_relaxed);
}

Work* Scan::finish_part(Directory* directory)
{
    if (directory->unfinished.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return nullptr;
    return finalize(directory);
}

// The last batch of a directory done: its chains are put together in
// listing order, and its subdirectories go to work, the first on this
// thread.
Work* Scan::finalize(Directory* directory)
{
    FileNode** link = &directory->node->child;
    Batch* batch = directory->first_batch;
    directory->first_sub = nullptr;
    Directory** sub_link = &directory->first_sub;
    while (batch) {
        if (batch->first) {
            *link = batch->first;
            link = batch->link;
        }
        if (batch->first_sub) {
            *sub_link = batch->first_sub;
            sub_link = batch->sub_link;
        }
        Batch* next = batch->next;
        delete batch;
        batch = next;
    }

    // Subdirectories still to start open through fd while the budget of
    // descriptors lasts, else by their chain of names.
    int later = 0;
    if (!stopping_.load(std::memory_order_relaxed))
        for (const Directory* sub = directory->first_sub; sub; sub = sub->next_sub)
            later += !sub->link && !sub->started;
    const bool share_fd =
        later > 0 && (directory->holds_for_subdirectories || may_hold_for_subdirectories());
    if (share_fd)
        directory->holds_for_subdirectories = true;
    if (share_fd)
        directory->unopened.fetch_add(later, std::memory_order_relaxed);
    Directory* own = nullptr;
    for (Directory* sub = directory->first_sub; later > 0 && sub; sub = sub->next_sub) {
        if (sub->link || sub->started)
            continue;
        sub->holds_parent_fd = share_fd;
        if (own)
            push(sub);
        else
            own = sub;
    }
    // The listing's own hold last: no subdirectory finds fd closed.
    release(directory);
    return own;
}

}  // namespace tree_scan
