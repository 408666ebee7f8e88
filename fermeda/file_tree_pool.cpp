#include "file_tree_scan.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tree_scan {

namespace {

unsigned usable_cores()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return 1;
    return unsigned(CPU_COUNT(&cores));
}

}  // namespace

thread_local std::pmr::memory_resource* record_memory = nullptr;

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

namespace {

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

}  // namespace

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

}  // namespace tree_scan
