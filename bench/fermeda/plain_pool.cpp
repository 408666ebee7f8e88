// plain_pool DIRECTORY [THREADS]: the scan's yardstick, a plain pool of
// THREADS threads (default: the cores it may use) that walk DIRECTORY and add
// up its files' sizes the simplest way: one shared stack of directories
// under one lock, each directory read with readdir and each entry that is
// not a directory looked up with fstatat. It builds no tree, keeps no names
// and follows no links. Prints the entries and bytes it saw.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::mutex mutex;
std::condition_variable changed;
std::vector<int> pending;  // open directories still to read
long busy = 0;             // directories taken and not yet read
std::atomic<std::uint64_t> entries{0};
std::atomic<std::uint64_t> bytes{0};

void read_directory(int fd)
{
    DIR* listing = fdopendir(fd);
    if (!listing) {
        close(fd);
        return;
    }
    std::uint64_t seen = 0;
    std::uint64_t size = 0;
    std::vector<int> found;
    while (const dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        ++seen;
        struct stat info;
        if (entry->d_type == DT_DIR ||
            (entry->d_type == DT_UNKNOWN && fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISDIR(info.st_mode))) {
            const int below = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (below >= 0)
                found.push_back(below);
        } else if (fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(info.st_mode)) {
            size += std::uint64_t(info.st_size);
        }
    }
    closedir(listing);
    entries.fetch_add(seen, std::memory_order_relaxed);
    bytes.fetch_add(size, std::memory_order_relaxed);
    if (!found.empty()) {
        const std::lock_guard lock(mutex);
        pending.insert(pending.end(), found.begin(), found.end());
    }
    changed.notify_all();
}

void work()
{
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [] { return !pending.empty() || busy == 0; });
        if (pending.empty())
            return;
        const int fd = pending.back();
        pending.pop_back();
        ++busy;
        lock.unlock();
        read_directory(fd);
        lock.lock();
        if (--busy == 0 && pending.empty())
            changed.notify_all();
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: plain_pool DIRECTORY [THREADS]\n");
        return 2;
    }
    cpu_set_t cores;
    unsigned threads = sched_getaffinity(0, sizeof cores, &cores) == 0 ? unsigned(CPU_COUNT(&cores)) : 1;
    if (argc > 2)
        threads = unsigned(std::atoi(argv[2]));
    const int root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        std::perror(argv[1]);
        return 1;
    }
    // On the stack before the threads start, so that none of them sees an
    // empty stack with nothing busy and leaves at once.
    pending.push_back(root);
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i)
        pool.emplace_back(work);
    for (std::thread& thread : pool)
        thread.join();
    std::printf("nodes %llu\nbytes %llu\n", static_cast<unsigned long long>(entries.load()),
                static_cast<unsigned long long>(bytes.load()));
}
