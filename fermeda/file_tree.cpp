#include "file_tree.h"

#include "platform/find_file.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/magic.h>
#include <malloc.h>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <new>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>
#include <type_traits>
#include <vector>

char current_dir[PATH_BUFFER_SIZE];
ScanProgress scan_progress;
ScanSharing scan_sharing{0, 2000, 512};

namespace {

// Nodes are only ever freed as whole trees, so a freed node's block is not
// reused: the arenas' memory comes back when the last node of all is gone.
// Each scanning thread fills an arena of its own and counts its nodes
// itself, so that no two threads share a cache line per node.
//
// The arenas start big: each block's bookkeeping sits at its end and makes
// that page resident, so many small blocks per thread would cost memory.
struct NodeArena {
    std::pmr::monotonic_buffer_resource memory{256 * 1024};
    long made = 0;  // nodes not yet added to live_nodes
};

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

// The joining rule with "/": only the last character of dir is looked at, so
// an empty dir gives "/" followed by name.
bool needs_separator(const char* dir, std::size_t dir_length)
{
    return dir_length == 0 || dir[dir_length - 1] != '/';
}

// One exact allocation.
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

// A new node under parent for the entry name of the directory at dir. Its
// path is kept in the arena of the nodes, so it goes when they go; it is
// made first, so that no node is made when there is no memory for it.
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

// The path under which directory's entries lie: its stored full path, or for
// the root, whose stored path is empty, current_dir joined with its name.
CString entries_directory(const FileNode* directory)
{
    if (directory->parent)
        return directory->path;
    return join_path(current_dir, std::strlen(current_dir), directory->name, std::strlen(directory->name));
}

// Opens directory by its names below top, starting from base_fd (top's own
// descriptor, left open). Links on the way are followed. Fails with ENOMEM,
// never throws, when there is no memory for the chain of names.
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

// The kernel's own file systems: they hold no files of the user, and some
// list sizes that are no file's (/proc/kcore).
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

struct DirectoryKey {
    dev_t device;
    ino_t inode;
    bool operator==(const DirectoryKey&) const = default;
};

struct KeyHash {
    std::size_t operator()(const DirectoryKey& key) const noexcept
    {
        return std::size_t(key.inode * 0x9e3779b97f4a7c15ull ^ key.device);
    }
};

// A piece of work on the shared stack: listing a directory, or looking up
// one batch of its names.
struct Work {
    Work* next_work = nullptr;
    bool is_batch;
    explicit Work(bool batch) : is_batch(batch) {}
};

struct Directory;

// What the listing told of a name, kept in front of it in a batch.
constexpr char known_directory = 'd';
constexpr char unknown = '?';
// A directory started before the look-up: its record stands where the
// inode would, and once its node is linked into the chain it is marked linked.
constexpr char started_directory = 'D';
constexpr char linked_directory = 'L';

// Names of one directory looked up together; its nodes and subdirectories
// wait in chains of their own until every batch of the directory is done.
struct Batch : Work {
    explicit Batch(Directory* owner) : Work(true), owner(owner) {}
    Directory* owner;
    Batch* next = nullptr;
    // Per name: its kind, the inode the listing gave (or a started
    // directory's record), the name and its NUL.
    std::string names;
    std::uint32_t count = 0;
    FileNode* first = nullptr;
    FileNode** link = &first;
    Directory* first_sub = nullptr;
    Directory** sub_link = &first_sub;
};

// A directory the scan met: listed, or to be settled as a link to one. Kept
// small and in per-thread arenas, since a tree has one per directory; the
// flags and fd come first to fill the padding of Work.
struct Directory : Work {
    Directory(FileNode* node, Directory* parent, bool link) : Work(false), link(link), node(node), parent(parent) {}
    bool link;               // reached through a link: starts an expansion
    bool listed = false;     // entered: its entries hang under node
    bool settled = false;    // for the first record of a key: it is placed
    bool started = false;    // pushed before its directory was looked up
    bool holds_parent_fd = false;  // opens through the parent's fd
    int fd = -1;
    FileNode* node;
    Directory* parent;       // the directory it was met in; null for the root
    union {
        Batch* first_batch = nullptr;  // while it is being listed
        // Then its subdirectories and links to directories, in listing order.
        Directory* first_sub;
    };
    Directory* next_sub = nullptr;
    DirectoryKey key{};      // a link's before it is listed: where it leads
    // Holders of fd: the listing until it is finished, and subdirectories
    // that will still open through it. The last closes it.
    std::atomic<int> unopened{0};
    // Batches being looked up, and one while the names are read.
    std::atomic<int> unfinished{0};
    int expansion = 0;       // the expansion that listed it
};

unsigned usable_cores()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return 1;
    return unsigned(CPU_COUNT(&cores));
}

thread_local std::pmr::memory_resource* record_memory = nullptr;

// One call of scan_directory. The tree is built in expansions: the first
// lists everything below the root without following links; then, walking
// the result in depth-first listing order, each link to a directory that no
// expansion entered yet starts one more expansion from the link. Within an
// expansion directories are listed in any order on any thread; the walk
// afterwards decides, in listing order, which of two ways to one directory
// keeps its entries, so timing never shows in the tree.
class Scan {
public:
    Scan(const char* path, FileNode* root);
    ~Scan();
    double run();

private:
    // The directories entered, by key: open addressing, a lock per shard.
    struct Shard {
        std::mutex mutex;
        std::vector<Directory*> slots;  // null where free
        std::size_t used = 0;
    };

    Directory* make_directory(FileNode* node, Directory* parent, bool link);
    // Where the directory's entries lie: its node's path, or the root's.
    const CString& entries_path(const Directory* directory) const
    {
        return directory->parent ? directory->node->path : root_path_;
    }
    void expand(Directory* start);
    void push(Work* work);
    void run_top(std::unique_lock<std::mutex>& lock);
    void run_chain(Work* work);
    Work* list(Directory* directory);
    Directory* start_subdirectories(Batch* batch);
    void look_up(Batch* batch, int fd);
    void look_up_names(Batch* batch, int fd);
    void link_started(Batch* batch);
    Work* finish_part(Directory* directory);
    Work* finalize(Directory* directory);
    int open_listed(Directory* directory);
    void release(Directory* directory);
    bool may_enter(Directory* directory, int fd);
    Shard& shard_of(const DirectoryKey& key);
    Directory* find_entered(const DirectoryKey& key);
    double settle(Directory* top);
    void helpers_work(NodeArena* arena, std::pmr::memory_resource* records);
    void start_helpers();
    void add_helpers(unsigned count);
    void watch_waits();
    void out_of_memory();

    const char* path_;
    FileNode* root_;
    int root_fd_ = -1;
    dev_t root_device_ = 0;
    CString root_path_;  // where the root's entries lie
    int expansion_ = 0;
    // Sizes of the files in every directory listed, subtrees lost to a
    // second way to their directory included.
    std::atomic<double> listed_bytes_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<int> held_fds_{0};
    int fd_budget_;
    unsigned threads_;
    std::vector<std::unique_ptr<std::pmr::monotonic_buffer_resource>> record_arenas_;

    static constexpr int shard_count = 64;
    Shard shards_[shard_count];

    std::mutex mutex_;
    std::condition_variable changed_;
    Work* stack_ = nullptr;
    long outstanding_ = 0;  // pushed work not finished
    bool quitting_ = false;
    bool helpers_started_ = false;
    std::vector<std::thread> helpers_;
    std::thread watcher_;
    std::condition_variable watcher_wakes_;
    // Entries of a second way to a directory, freed only once folder no
    // longer points anywhere.
    std::vector<FileNode*> lost_entries_;
};

static_assert(std::is_trivially_destructible_v<Directory>, "records are dropped with their arenas");

Scan::Scan(const char* path, FileNode* root) : path_(path), root_(root)
{
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // Descriptors kept open for subdirectories still to open; past this
    // they reopen by their chain of names instead.
    fd_budget_ = int(std::min<rlim_t>(files.rlim_cur / 2, 4096));
    threads_ = scan_sharing.threads ? scan_sharing.threads : usable_cores();
    record_arenas_.push_back(std::make_unique<std::pmr::monotonic_buffer_resource>(64 * 1024));
    record_memory = record_arenas_[0].get();
}

Scan::~Scan()
{
    {
        std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    changed_.notify_all();
    watcher_wakes_.notify_all();
    // The watcher first: it may still add helpers.
    if (watcher_.joinable())
        watcher_.join();
    for (std::thread& helper : helpers_)
        helper.join();
    if (root_fd_ >= 0)
        close(root_fd_);
    record_memory = nullptr;
    scan_progress.folder.store(nullptr, std::memory_order_relaxed);
    for (FileNode* entries : lost_entries_)
        delete entries;
}

void Scan::out_of_memory()
{
    stopping_.store(true, std::memory_order_relaxed);
    scan_progress.out_of_memory.store(true, std::memory_order_relaxed);
}

Directory* Scan::make_directory(FileNode* node, Directory* parent, bool link)
{
    void* block = record_memory->allocate(sizeof(Directory), alignof(Directory));
    return new (block) Directory(node, parent, link);
}

double Scan::run()
{
    root_fd_ = open(path_, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat self;
    if (root_fd_ < 0 || fstat(root_fd_, &self) != 0) {
        if (errno == ENOMEM)
            out_of_memory();
        return 0;
    }
    root_device_ = self.st_dev;
    try {
        root_path_ = entries_directory(root_);
        Directory* top = make_directory(root_, nullptr, false);
        expand(top);
        const double total = settle(top);
        if (!stopping_.load())
            return total;
    } catch (const std::bad_alloc&) {
        out_of_memory();
    }
    return 0;
}

void Scan::push(Work* work)
{
    {
        std::lock_guard lock(mutex_);
        work->next_work = stack_;
        stack_ = work;
        ++outstanding_;
        // A batch means a directory big enough to share.
        if (!helpers_started_ && threads_ > 1 &&
            (work->is_batch || scan_progress.entries.load(std::memory_order_relaxed) >= scan_sharing.parallel_from))
            start_helpers();
    }
    changed_.notify_one();
}

void Scan::start_helpers()
{
    helpers_started_ = true;
    add_helpers(threads_ - 1);
    try {
        watcher_ = std::thread(&Scan::watch_waits, this);
    } catch (const std::exception&) {
        // Without the watcher the pool keeps its size.
    }
}

// With mutex_ held.
void Scan::add_helpers(unsigned count)
{
    try {
        // The calling thread fills the shared arena; each helper one of these.
        const std::size_t wanted = helpers_.size() + count;
        while (arenas().size() < wanted)
            arenas().push_back(std::make_unique<NodeArena>());
        while (helpers_.size() < wanted) {
            record_arenas_.push_back(std::make_unique<std::pmr::monotonic_buffer_resource>(64 * 1024));
            helpers_.emplace_back(&Scan::helpers_work, this, arenas()[helpers_.size()].get(),
                                  record_arenas_.back().get());
        }
    } catch (const std::exception&) {
        // Fewer helpers only take longer.
    }
}

// What this process has had read from storage so far, 0 where the kernel
// does not tell.
std::uint64_t bytes_read_from_storage()
{
    const int fd = open("/proc/self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[512];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return 0;
    text[got] = '\0';
    const char* field = std::strstr(text, "\nread_bytes: ");
    return field ? std::strtoull(field + 13, nullptr, 10) : 0;
}

// A thread that waits for the disk leaves its core idle: when the last
// tick read from storage while work was left waiting, the pool grows by its
// first size, up to four times that. A scan of what is in memory keeps it;
// a few pages read for something else (the program's own) do not count.
void Scan::watch_waits()
{
    using namespace std::chrono_literals;
    std::uint64_t before = bytes_read_from_storage();
    std::unique_lock lock(mutex_);
    while (!watcher_wakes_.wait_for(lock, 10ms, [this] { return quitting_; })) {
        lock.unlock();
        const std::uint64_t now = bytes_read_from_storage();
        lock.lock();
        if (stack_ && now > before + 64 * 1024 && helpers_.size() + 1 < 4 * threads_)
            add_helpers(threads_);
        before = now;
    }
}

void Scan::helpers_work(NodeArena* arena, std::pmr::memory_resource* records)
{
    own_arena = arena;
    record_memory = records;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stack_ || quitting_; });
        if (!stack_)
            break;
        run_top(lock);
    }
    live_nodes.fetch_add(arena->made, std::memory_order_relaxed);
    arena->made = 0;
    own_arena = nullptr;
    record_memory = nullptr;
}

// The calling thread works along until nothing of the expansion is left.
void Scan::expand(Directory* start)
{
    push(start);
    std::unique_lock lock(mutex_);
    while (outstanding_ > 0) {
        if (stack_)
            run_top(lock);
        else
            changed_.wait(lock);
    }
}

// Takes the top of the stack (lock held), runs it without the lock and
// counts it done.
void Scan::run_top(std::unique_lock<std::mutex>& lock)
{
    Work* work = stack_;
    stack_ = work->next_work;
    lock.unlock();
    run_chain(work);
    lock.lock();
    if (--outstanding_ == 0)
        changed_.notify_all();
}

// Runs work and the piece of work each step keeps for its own thread.
void Scan::run_chain(Work* work)
{
    while (work) {
        if (work->is_batch) {
            auto* batch = static_cast<Batch*>(work);
            // A big batch gets a descriptor of its own: on one shared by
            // many threads, the kernel's count of its users moves between
            // their cores on every look-up.
            const int own_fd =
                batch->count >= 64 ? openat(batch->owner->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
            look_up(batch, own_fd >= 0 ? own_fd : batch->owner->fd);
            if (own_fd >= 0)
                close(own_fd);
            work = finish_part(batch->owner);
        } else {
            work = list(static_cast<Directory*>(work));
        }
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

Work* Scan::list(Directory* directory)
{
    if (stopping_.load(std::memory_order_relaxed)) {
        if (directory->holds_parent_fd)
            release(directory->parent);
        return nullptr;
    }
    const int fd = open_listed(directory);
    if (fd < 0) {
        if (errno == ENOMEM)
            out_of_memory();
        return nullptr;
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
        return nullptr;
    }
    directory->fd = fd;
    directory->unopened.store(1, std::memory_order_relaxed);
    held_fds_.fetch_add(1, std::memory_order_relaxed);
    directory->listed = true;
    directory->unfinished.store(1, std::memory_order_relaxed);
    scan_progress.folder.store(entries_path(directory).GetString(),
                               std::memory_order_relaxed);

    // Names are read here while full batches are looked up elsewhere; the
    // last batch is this thread's own.
    WIN32_FIND_DATA find_data;
    HANDLE listing = FindFirstFileA(fd, &find_data);
    bool more = listing != INVALID_HANDLE_VALUE;
    if (!more && errno == ENOMEM)
        out_of_memory();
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
            if (more && ++count == scan_sharing.batch) {
                directory->unfinished.fetch_add(1, std::memory_order_relaxed);
                push(batch);
                batch = nullptr;
                count = 0;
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

// A directory with enough names to look up, once the scan is shared: its
// subdirectories start before the look-up, which then goes to another
// thread, so that a chain of directories holding files is listed by one
// thread while others look the files up. Their nodes are made ahead of the
// others; the look-up links them in listing order. Returns the first one
// for this thread (the others are pushed), or null when nothing started.
Directory* Scan::start_subdirectories(Batch* batch)
{
    if (stopping_.load(std::memory_order_relaxed) || batch->count < look_ups_to_share || threads_ < 2 ||
        scan_progress.entries.load(std::memory_order_relaxed) < scan_sharing.parallel_from)
        return nullptr;
    Directory* directory = batch->owner;
    unsigned look_ups = 0;
    char* kind = batch->names.data();
    for (std::uint32_t i = 0; i < batch->count; ++i, kind = next_name(kind))
        look_ups += *kind == unknown;
    if (look_ups < look_ups_to_share || look_ups == batch->count)
        return nullptr;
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

// Looks the names up in the directory open as fd.
void Scan::look_up_names(Batch* batch, int fd)
{
    Directory* directory = batch->owner;
    const CString& dir_path = entries_path(directory);
    std::uint64_t entries = 0;
    double bytes = 0;

    // Looked up in the order of their inodes, which the kernel keeps near
    // each other in memory and on disk; the nodes keep the listing's order.
    enum : std::uint8_t { found = 1, gone = 2, is_directory = 4, is_link = 8 };
    struct Slot {
        std::uint64_t value;  // the listing's inode, then the size or a link's target inode
        dev_t device;         // a link's target
        std::uint32_t offset; // of the kind in names
        std::uint8_t state;
    };
    std::vector<Slot> slots(batch->count);
    {
        char* kind = batch->names.data();
        for (Slot& slot : slots) {
            std::memcpy(&slot.value, kind + 1, sizeof(ino_t));
            slot.offset = std::uint32_t(kind - batch->names.data());
            kind = next_name(kind);
        }
    }
    std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.value < b.value; });
    WIN32_FIND_DATA find_data;
    for (Slot& slot : slots) {
        const char* kind = batch->names.data() + slot.offset;
        if (*kind == known_directory || *kind == started_directory) {
            slot.state = found | is_directory;
            continue;
        }
        if (!FindFileDetails(fd, kind + 1 + sizeof(ino_t), &find_data)) {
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
    const bool share_fd = later > 0 && held_fds_.load(std::memory_order_relaxed) <= fd_budget_;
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
    scan_progress.folder.store(path, std::memory_order_relaxed);
    try {
        Scan scan(path, node);
        return scan.run();
    } catch (const std::bad_alloc&) {
        scan_progress.out_of_memory.store(true, std::memory_order_relaxed);
        return 0;
    }
}
