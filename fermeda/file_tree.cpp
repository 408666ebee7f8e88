#include "file_tree.h"

#include "platform/find_file.h"

#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/magic.h>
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
#include <unordered_map>
#include <unordered_set>
#include <vector>

char current_dir[PATH_BUFFER_SIZE];
ScanProgress scan_progress;
ScanSharing scan_sharing{0, 4096, 512};

namespace {

// Nodes are only ever freed as whole trees, so a freed node's block is not
// reused: the arenas' memory comes back when the last node of all is gone.
// Each scanning thread fills an arena of its own and counts its nodes
// itself, so that no two threads share a cache line per node.
struct NodeArena {
    std::pmr::monotonic_buffer_resource memory;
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

// The path under which directory's entries lie: its stored full path, or for
// the root, whose stored path is empty, current_dir joined with its name.
CString entries_directory(const FileNode* directory)
{
    if (directory->parent)
        return directory->path;
    return join_path(current_dir, std::strlen(current_dir), directory->name, std::strlen(directory->name));
}

// Opens directory by its names below top, starting from base_fd (top's own
// descriptor, left open). Links on the way are followed.
int open_below(int base_fd, const FileNode* top, const FileNode* directory)
{
    std::vector<const char*> names;
    for (const FileNode* node = directory; node && node != top; node = node->parent)
        names.push_back(node->name);
    int fd = openat(base_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

// A subdirectory to settle, in listing order: one the scan lists, or a link
// to a directory (directory null; target is where it leads).
struct Special {
    FileNode* node;
    Directory* directory;
    DirectoryKey target;
};

// Names of one directory looked up together; its nodes wait in a chain of
// their own until every batch of the directory is done.
struct Batch : Work {
    Batch(Directory* owner) : Work(true), owner(owner) {}
    Directory* owner;
    Batch* next = nullptr;
    std::string names;  // each ends with its NUL
    FileNode* first = nullptr;
    FileNode** link = &first;
    double files = 0;
    std::vector<Special> specials;
};

struct Directory : Work {
    Directory(FileNode* node, Directory* parent) : Work(false), node(node), parent(parent) {}
    FileNode* node;
    Directory* parent;  // where it was listed; null where an expansion starts
    Directory* next_made = nullptr;  // every record of the scan, for the end
    int fd = -1;
    // Subdirectories that will still open through fd; the last closes it.
    std::atomic<int> unopened{0};
    // Batches being looked up, and one while the names are read.
    std::atomic<int> unfinished{0};
    DirectoryKey key{};
    bool listed = false;  // entered: its entries hang under node
    double files = 0;     // sizes of the files directly inside
    CString entries_path;  // only for the scan's own root (node->path else)
    std::vector<Special> specials;
    Batch* first_batch = nullptr;
    Batch* last_batch = nullptr;

    const CString& path() const { return node->parent || entries_path.IsEmpty() ? node->path : entries_path; }
};

unsigned usable_cores()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return 1;
    return unsigned(CPU_COUNT(&cores));
}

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
    Directory* make_directory(FileNode* node, Directory* parent);
    void expand(Directory* start);
    void push(Work* work);
    void run_chain(Work* work);
    Work* list(Directory* directory);
    void look_up(Batch* batch);
    void look_up_names(Batch* batch);
    Work* finish_part(Directory* directory);
    Work* finalize(Directory* directory);
    int open_listed(Directory* directory);
    void release(Directory* directory);
    bool may_enter(Directory* directory, int fd);
    double settle(Directory* top);
    void prune(Directory* directory);
    void helpers_work(NodeArena* arena);
    void start_helpers();
    void out_of_memory();

    const char* path_;
    FileNode* root_;
    int root_fd_ = -1;
    dev_t root_device_ = 0;
    int expansion_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<Directory*> made_{nullptr};
    std::atomic<int> held_fds_{0};
    int fd_budget_;
    unsigned threads_;

    // Which expansion entered each directory; sharded so threads rarely meet.
    struct Shard {
        std::mutex mutex;
        std::unordered_map<DirectoryKey, int, KeyHash> entered;
    };
    static constexpr int shard_count = 64;
    Shard shards_[shard_count];

    std::mutex mutex_;
    std::condition_variable changed_;
    Work* stack_ = nullptr;
    long outstanding_ = 0;  // pushed work not finished
    bool quitting_ = false;
    bool helpers_started_ = false;
    std::vector<std::thread> helpers_;
};

Scan::Scan(const char* path, FileNode* root) : path_(path), root_(root)
{
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // Descriptors kept open for subdirectories still to open; past this
    // they reopen by their chain of names instead.
    fd_budget_ = int(std::min<rlim_t>(files.rlim_cur / 2, 4096));
    threads_ = scan_sharing.threads ? scan_sharing.threads : usable_cores();
}

Scan::~Scan()
{
    {
        std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    changed_.notify_all();
    for (std::thread& helper : helpers_)
        helper.join();
    for (Directory* directory = made_.load(); directory;) {
        Directory* next = directory->next_made;
        if (directory->fd >= 0)
            close(directory->fd);
        delete directory;
        directory = next;
    }
    if (root_fd_ >= 0)
        close(root_fd_);
    scan_progress.folder.store(nullptr, std::memory_order_relaxed);
}

void Scan::out_of_memory()
{
    stopping_.store(true, std::memory_order_relaxed);
    scan_progress.out_of_memory.store(true, std::memory_order_relaxed);
}

Directory* Scan::make_directory(FileNode* node, Directory* parent)
{
    auto* directory = new Directory(node, parent);
    directory->next_made = made_.load(std::memory_order_relaxed);
    while (!made_.compare_exchange_weak(directory->next_made, directory, std::memory_order_release,
                                        std::memory_order_relaxed)) {
    }
    return directory;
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
        Directory* top = make_directory(root_, nullptr);
        if (!root_->parent)
            top->entries_path = entries_directory(root_);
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
        if (!helpers_started_ && threads_ > 1 &&
            scan_progress.entries.load(std::memory_order_relaxed) >= scan_sharing.parallel_from)
            start_helpers();
    }
    changed_.notify_one();
}

void Scan::start_helpers()
{
    helpers_started_ = true;
    while (arenas().size() < threads_)
        arenas().push_back(std::make_unique<NodeArena>());
    try {
        for (unsigned i = 1; i < threads_; ++i)
            helpers_.emplace_back(&Scan::helpers_work, this, arenas()[i].get());
    } catch (const std::exception&) {
        // Fewer helpers only take longer.
    }
}

void Scan::helpers_work(NodeArena* arena)
{
    own_arena = arena;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stack_ || quitting_; });
        if (!stack_)
            break;
        Work* work = stack_;
        stack_ = work->next_work;
        lock.unlock();
        run_chain(work);
        lock.lock();
        if (--outstanding_ == 0)
            changed_.notify_all();
    }
    live_nodes.fetch_add(arena->made, std::memory_order_relaxed);
    arena->made = 0;
    own_arena = nullptr;
}

// The calling thread works along until nothing of the expansion is left.
void Scan::expand(Directory* start)
{
    push(start);
    std::unique_lock lock(mutex_);
    while (outstanding_ > 0) {
        if (!stack_) {
            changed_.wait(lock);
            continue;
        }
        Work* work = stack_;
        stack_ = work->next_work;
        lock.unlock();
        run_chain(work);
        lock.lock();
        if (--outstanding_ == 0)
            changed_.notify_all();
    }
}

// Runs work and the piece of work each step keeps for its own thread.
void Scan::run_chain(Work* work)
{
    while (work) {
        try {
            if (work->is_batch) {
                auto* batch = static_cast<Batch*>(work);
                look_up(batch);
                work = finish_part(batch->owner);
            } else {
                work = list(static_cast<Directory*>(work));
            }
        } catch (const std::bad_alloc&) {
            // The step that failed left its nodes linked; what is still
            // pending winds down without listing.
            out_of_memory();
            work = nullptr;
        }
    }
}

int Scan::open_listed(Directory* directory)
{
    Directory* parent = directory->parent;
    if (!parent)
        return open_below(root_fd_, root_, directory->node);
    if (parent->fd < 0)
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

bool Scan::may_enter(Directory* directory, int fd)
{
    const dev_t above = directory->parent ? directory->parent->key.device : root_device_;
    if (directory->key.device != above && directory->key.device != root_device_ &&
        is_kernel_file_system(fd, directory->key.device))
        return false;
    Shard& shard = shards_[KeyHash{}(directory->key) % shard_count];
    {
        std::lock_guard lock(shard.mutex);
        const auto [place, inserted] = shard.entered.try_emplace(directory->key, expansion_);
        if (inserted)
            return true;
        if (place->second != expansion_)
            return false;
    }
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
        if (directory->parent && directory->parent->fd >= 0)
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
    held_fds_.fetch_add(1, std::memory_order_relaxed);
    directory->listed = true;
    directory->unfinished.store(1, std::memory_order_relaxed);
    scan_progress.folder.store(directory->path().GetString(), std::memory_order_relaxed);

    // Names are read here while full batches are looked up elsewhere; the
    // last batch is this thread's own.
    WIN32_FIND_DATA find_data;
    HANDLE listing = FindFirstFileA(fd, &find_data);
    bool more = listing != INVALID_HANDLE_VALUE;
    if (!more && errno == ENOMEM)
        out_of_memory();
    Batch* batch = nullptr;
    try {
        unsigned count = 0;
        while (more) {
            if (!batch) {
                batch = new Batch(directory);
                (directory->last_batch ? directory->last_batch->next : directory->first_batch) = batch;
                directory->last_batch = batch;
            }
            batch->names.append(find_data.cFileName, std::strlen(find_data.cFileName) + 1);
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
    if (batch)
        look_up(batch);
    return finish_part(directory);
}

// Leaves every node it made linked into the batch's chain, also when
// memory runs out.
void Scan::look_up(Batch* batch)
{
    if (stopping_.load(std::memory_order_relaxed))
        return;
    try {
        look_up_names(batch);
    } catch (const std::bad_alloc&) {
        out_of_memory();
    }
}

void Scan::look_up_names(Batch* batch)
{
    Directory* directory = batch->owner;
    const CString& dir_path = directory->path();
    const auto dir_length = std::size_t(dir_path.GetLength());
    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;
    WIN32_FIND_DATA find_data;
    for (const char* name = batch->names.data(); name < batch->names.data() + batch->names.size();
         name += std::strlen(name) + 1) {
        const bool found = FindFileDetails(directory->fd, name, &find_data);
        if (!found && errno == ENOENT)
            continue;  // gone since it was listed
        FileNode* node = new FileNode(directory->node);
        *batch->link = node;
        batch->link = &node->next;
        const std::size_t name_length = std::strlen(name);
        node->path = join_path(dir_path, dir_length, name, name_length);
        node->name = node->path.GetString() + (node->path.GetLength() - int(name_length));
        ++entries;
        // An entry that cannot be looked at is a file of size 0.
        if (!found)
            continue;
        if (find_data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (find_data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                batch->specials.push_back({node, nullptr, {find_data.device, find_data.inode}});
            else
                batch->specials.push_back({node, make_directory(node, directory), {}});
        } else {
            node->size = find_data.nFileSizeLow + find_data.nFileSizeHigh * 4294967296.0;
            batch->files += node->size;
            bytes += std::uint64_t(node->size);
        }
    }
    scan_progress.entries.fetch_add(entries, std::memory_order_relaxed);
    scan_progress.bytes.fetch_add(bytes, std::memory_order_relaxed);
}

Work* Scan::finish_part(Directory* directory)
{
    if (directory->unfinished.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return nullptr;
    return finalize(directory);
}

// The last batch of a directory done: its chain is put together in listing
// order, and its subdirectories go to work, the first on this thread.
Work* Scan::finalize(Directory* directory)
{
    FileNode** link = &directory->node->child;
    bool merged = true;
    for (Batch* batch = directory->first_batch; batch;) {
        if (batch->first) {
            *link = batch->first;
            link = batch->link;
        }
        directory->files += batch->files;
        try {
            directory->specials.insert(directory->specials.end(), batch->specials.begin(), batch->specials.end());
        } catch (const std::bad_alloc&) {
            merged = false;
        }
        Batch* next = batch->next;
        delete batch;
        batch = next;
    }
    directory->first_batch = directory->last_batch = nullptr;
    if (!merged)
        out_of_memory();

    int subdirectories = 0;
    for (const Special& special : directory->specials)
        subdirectories += special.directory != nullptr;
    if (stopping_.load(std::memory_order_relaxed))
        subdirectories = 0;
    if (subdirectories > 0 && held_fds_.load(std::memory_order_relaxed) <= fd_budget_) {
        directory->unopened.store(subdirectories, std::memory_order_relaxed);
    } else {
        close(directory->fd);
        directory->fd = -1;
        held_fds_.fetch_sub(1, std::memory_order_relaxed);
    }
    if (subdirectories == 0)
        return nullptr;
    Work* own = nullptr;
    for (auto special = directory->specials.rbegin(); special != directory->specials.rend(); ++special) {
        if (!special->directory)
            continue;
        if (own)
            push(own);
        own = special->directory;
    }
    return own;
}

// Walks the expansions' result in depth-first listing order: the first way
// to a directory keeps its entries, a later one (a second mount of it) loses
// them, and a link to a directory no expansion entered brings it in.
double Scan::settle(Directory* top)
{
    std::unordered_set<DirectoryKey, KeyHash> settled;
    if (!top->listed)
        return 0;
    settled.insert(top->key);
    double total = top->files;
    struct Place {
        Directory* directory;
        std::size_t next;
    };
    std::vector<Place> stack{{top, 0}};
    while (!stack.empty() && !stopping_.load(std::memory_order_relaxed)) {
        Place& place = stack.back();
        if (place.next == place.directory->specials.size()) {
            stack.pop_back();
            continue;
        }
        const Special special = place.directory->specials[place.next++];
        Directory* directory = special.directory;
        if (!directory) {
            const Shard& shard = shards_[KeyHash{}(special.target) % shard_count];
            if (shard.entered.count(special.target))
                continue;
            directory = make_directory(special.node, nullptr);
            ++expansion_;
            expand(directory);
        }
        if (!directory->listed)
            continue;
        if (!settled.insert(directory->key).second) {
            prune(directory);
            continue;
        }
        total += directory->files;
        stack.push_back({directory, 0});
    }
    return total;
}

void Scan::prune(Directory* directory)
{
    delete directory->node->child;
    directory->node->child = nullptr;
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
    // The last node of every tree hands the arenas' memory back to the heap.
    if (live_nodes.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        shared_arena().memory.release();
        for (const auto& arena : arenas())
            arena->memory.release();
    }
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
    const int root_fd = open(entries_directory(root), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
