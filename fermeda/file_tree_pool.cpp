#include "file_tree_scan.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <utility>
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

// Threads that list at once within a budget of descriptors, past the root's
// and a spare one: one each where no directory stays open for its
// subdirectories; else two in three, the rest staying open for
// subdirectories to open through. More threads would park their
// directories and take them back in turn, which costs more than they add.
int listing_threads(int budget, bool none_held)
{
    const int listing = budget - 2;
    return std::max(1, none_held ? listing : listing * 2 / 3);
}

}  // namespace

thread_local std::pmr::memory_resource* record_memory = nullptr;

Scan::Scan(const char* path, FileNode* root) : path_(path), root_(root)
{
    fd_total_.store(descriptor_budget());
    threads_ = scan_sharing.threads ? scan_sharing.threads : usable_cores();
    // Where the descriptors held open for subdirectories would leave fewer
    // than two in three of the threads, none are held.
    none_held_for_subdirectories_ = 3 * listing_threads(fd_total_.load(), false) < 2 * int(threads_);
    threads_ = std::min(threads_, most_threads());
    record_arenas_.push_back(std::make_unique<std::pmr::monotonic_buffer_resource>(64 * 1024));
    record_memory = record_arenas_[0].get();
    thread_ids_.push_back(gettid());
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
    {
        // A progress display may be copying a path out of these entries.
        std::lock_guard lock(scan_progress.folder_lock);
        scan_progress.folder.store(nullptr, std::memory_order_relaxed);
    }
    for (FileNode* entries : lost_entries_)
        delete entries;
}

void Scan::out_of_memory()
{
    stopping_.store(true, std::memory_order_relaxed);
    scan_progress.out_of_memory.store(true, std::memory_order_relaxed);
}

void Scan::out_of_descriptors()
{
    stopping_.store(true, std::memory_order_relaxed);
    scan_progress.out_of_descriptors.store(true, std::memory_order_relaxed);
}

Directory* Scan::make_directory(FileNode* node, Directory* parent, bool link)
{
    void* block = record_memory->allocate(sizeof(Directory), alignof(Directory));
    return new (block) Directory(node, parent, link);
}

double Scan::run()
{
    if (fd_total_.load() < fewest_descriptors || !take_fds(1)) {
        out_of_descriptors();
        return 0;
    }
    root_fd_ = open_directory(path_);
    struct stat self;
    if (root_fd_ < 0 || fstat(root_fd_, &self) != 0) {
        if (errno == ENOMEM)
            out_of_memory();
        else if (errno == EMFILE || errno == ENFILE)
            out_of_descriptors();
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

unsigned Scan::most_threads() const
{
    return unsigned(listing_threads(fd_total_.load(), none_held_for_subdirectories_));
}

bool Scan::stack(Work* work)
{
    work->next_work = stack_;
    stack_ = work;
    // Written only when it changes: spinning helpers read its cache line.
    if (!stack_->next_work)
        work_stacked_.store(true, std::memory_order_relaxed);
    hungry_.fetch_sub(1, std::memory_order_relaxed);
    // A helper awake for work takes it without the cost of a wake-up.
    return int(++stacked_) > spinning_;
}

void Scan::push(Work* work)
{
    bool wake;
    {
        std::lock_guard lock(mutex_);
        wake = stack(work);
        ++outstanding_;
        // A batch means a directory big enough to share; a slow file system
        // is worth sharing from its first directory on.
        if (!helpers_started_ && (threads_ > 1 || slow()) &&
            (work->is_batch || slow() ||
             scan_progress.entries.load(std::memory_order_relaxed) >= scan_sharing.parallel_from))
            start_helpers();
    }
    if (wake)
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
        // Each helper notes its id without allocating.
        thread_ids_.reserve(wanted + 1);
        while (arenas().size() < wanted)
            arenas().push_back(std::make_unique<NodeArena>());
        while (helpers_.size() < wanted) {
            record_arenas_.push_back(std::make_unique<std::pmr::monotonic_buffer_resource>(64 * 1024));
            helpers_.emplace_back(&Scan::helpers_work, this, arenas()[helpers_.size()].get(),
                                  record_arenas_.back().get());
        }
    } catch (const std::exception&) {
        // A thread that cannot be started only makes the scan take longer.
    }
    scan_progress.threads.store(unsigned(helpers_.size() + 1), std::memory_order_relaxed);
}

long waits_so_far()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

namespace {

thread_local unsigned timing_turn = 0;

}  // namespace

RequestTiming Scan::time_requests() const
{
    if (!slow() && timing_turn++ % quick_timing_share != 0)
        return {};
    return {true, std::chrono::steady_clock::now(), waits_so_far()};
}

void Scan::note_requests(const RequestTiming& timing, unsigned requests)
{
    if (!timing.on)
        return;
    const long waits = waits_so_far() - timing.waits;
    // Requests during which the thread never slept were quick, whatever the
    // clock says: it was running, or waiting for a core. One sleep among
    // many requests is a cold disk read the others shared.
    const std::int64_t sample =
        waits > 0 ? ((std::chrono::steady_clock::now() - timing.start) / requests).count() : 1;
    // A moving average that one sample can at most double: a request held up
    // now and then barely moves it, a file system whose every request is
    // slow does within a few samples.
    const std::int64_t before = request_ns_.load(std::memory_order_relaxed);
    const std::int64_t after =
        before == 0 ? sample : std::min(2 * before, before + (sample - before) / 2);
    request_ns_.store(std::max<std::int64_t>(after, 1), std::memory_order_relaxed);
}

bool Scan::slow() const
{
    return request_ns_.load(std::memory_order_relaxed) > slow_request.count();
}

bool Scan::worth_sharing() const
{
    return !slow() || hungry_.load(std::memory_order_relaxed) > 0;
}

unsigned Scan::batch_limit() const
{
    // Full batches where requests are quick: a batch's names grow by
    // doubling, and a batch cut short wastes more of them per name.
    const std::int64_t per_request = request_ns_.load(std::memory_order_relaxed);
    if (per_request <= slow_request.count())
        return scan_sharing.batch;
    return unsigned(std::clamp<std::int64_t>(batch_time.count() / per_request, smallest_batch, scan_sharing.batch));
}

namespace {

// What the scheduler tells of one thread: the time it ran and the time it
// waited for a core, in nanoseconds; false where it does not tell.
bool scheduler_times(pid_t thread, std::int64_t& ran, std::int64_t& queued)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", int(thread));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[96];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return false;
    text[got] = '\0';
    long long run = 0;
    long long queue = 0;
    if (std::sscanf(text, "%lld %lld", &run, &queue) != 2)
        return false;
    ran = run;
    queued = queue;
    return true;
}

}  // namespace

// Threads that wait for the file system leave their cores idle. While work
// is left waiting and requests take long, the watcher looks at how the
// scanning threads spent their time, by the scheduler's counts: a few
// threads per tick, each over at least a window (the counts of a running
// or queued thread lag by up to a scheduler tick). When they spent more
// than half of it neither running nor queued for a core, the pool grows to
// what would keep as many threads busy as it has now (n / (1 - waiting)),
// at least by its first size, up to most_threads_per_core times that.
// Threads held up by a busy processor, or busy themselves, do not make it
// grow.
void Scan::watch_waits()
{
    using namespace std::chrono_literals;
    struct Seen {
        std::int64_t ran = 0;
        std::int64_t queued = 0;
        std::chrono::steady_clock::time_point when{};
    };
    std::vector<Seen> seen;
    std::size_t next = 0;
    constexpr std::size_t looked_at = 8;
    constexpr auto window = 40ms;
    const std::size_t most = std::min(most_threads_per_core * threads_, most_threads());
    std::unique_lock lock(mutex_);
    while (!watcher_wakes_.wait_for(lock, 10ms, [this] { return quitting_; })) {
        if (!stack_ || !slow() || helpers_.size() + 1 >= most)
            continue;
        const std::size_t count = thread_ids_.size();
        try {
            seen.resize(count);
        } catch (const std::bad_alloc&) {
            return;  // the pool keeps its size
        }
        std::pair<std::size_t, pid_t> turn[looked_at];
        const std::size_t turns = std::min(count, looked_at);
        for (std::size_t i = 0; i < turns; ++i) {
            next = (next + 1) % count;
            turn[i] = {next, thread_ids_[next]};
        }
        lock.unlock();
        std::chrono::nanoseconds waited{0};
        std::chrono::nanoseconds spanned{0};
        for (std::size_t i = 0; i < turns; ++i) {
            Seen& before = seen[turn[i].first];
            const auto now = std::chrono::steady_clock::now();
            if (before.when != std::chrono::steady_clock::time_point{} && now - before.when < window)
                continue;
            Seen after;
            if (!scheduler_times(turn[i].second, after.ran, after.queued))
                continue;
            after.when = now;
            if (before.when != std::chrono::steady_clock::time_point{}) {
                const auto span = after.when - before.when;
                spanned += span;
                waited += span - std::chrono::nanoseconds(after.ran - before.ran + after.queued - before.queued);
            }
            before = after;
        }
        lock.lock();
        if (!stack_ || spanned <= 0ns || 2 * waited <= spanned)
            continue;
        const std::size_t now_running = helpers_.size() + 1;
        const double busy = std::max(0.05, 1.0 - double(waited.count()) / double(spanned.count()));
        const auto wanted = std::size_t(double(now_running) / busy);
        add_helpers(unsigned(std::min(most, std::max(wanted, now_running + threads_)) - now_running));
    }
}

void Scan::helpers_work(NodeArena* arena, std::pmr::memory_resource* records)
{
    own_arena = arena;
    record_memory = records;
    std::unique_lock lock(mutex_);
    thread_ids_.push_back(gettid());
    for (;;) {
        wait_for_work(lock);
        if (!stack_)
            break;
        run_top(lock);
    }
    live_nodes.fetch_add(arena->made, std::memory_order_relaxed);
    arena->made = 0;
    own_arena = nullptr;
    record_memory = nullptr;
}

// Waking a sleeping thread costs the one that pushes more than a look-up:
// a few helpers stay awake a while for the next piece of work first.
void Scan::wait_for_work(std::unique_lock<std::mutex>& lock)
{
    hungry_.fetch_add(1, std::memory_order_relaxed);
    if (!stack_ && !quitting_ && spinning_ < most_spinning) {
        ++spinning_;
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + spin_time;
        while (!work_stacked_.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        lock.lock();
        --spinning_;
    }
    changed_.wait(lock, [this] { return stack_ || quitting_; });
    hungry_.fetch_sub(1, std::memory_order_relaxed);
}

// The calling thread works along until nothing of the expansion is left.
void Scan::expand(Directory* start)
{
    push(start);
    std::unique_lock lock(mutex_);
    while (outstanding_ > 0) {
        if (stack_) {
            run_top(lock);
        } else {
            hungry_.fetch_add(1, std::memory_order_relaxed);
            changed_.wait(lock);
            hungry_.fetch_sub(1, std::memory_order_relaxed);
        }
    }
}

// Takes the top of the stack (lock held), runs it without the lock and
// counts it done.
void Scan::run_top(std::unique_lock<std::mutex>& lock)
{
    Work* work = stack_;
    stack_ = work->next_work;
    --stacked_;
    hungry_.fetch_add(1, std::memory_order_relaxed);
    if (!stack_)
        work_stacked_.store(false, std::memory_order_relaxed);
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
            // Only while the budget has one to spare.
            const bool own = batch->count >= 64 && take_fds(1);
            const int own_fd = own ? openat(batch->owner->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
            if (own && own_fd < 0)
                give_fds(1);
            look_up(batch, own_fd >= 0 ? own_fd : batch->owner->fd);
            if (own_fd >= 0) {
                close(own_fd);
                give_fds(1);
            }
            work = finish_part(batch->owner);
        } else {
            work = list(static_cast<Directory*>(work));
        }
    }
}

}  // namespace tree_scan
