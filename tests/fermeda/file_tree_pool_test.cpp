// The scan's pool grows while the process waits for storage. A binary of its
// own: it slows every listing the scan reads, and it reads from the disk
// past the page cache beside the scan, as a scan of a cold tree would.
#include "file_tree.h"

#include "temp_dir.h"
#include "tree_builder.h"
#include "tree_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<bool> slow_listings{false};

}  // namespace

// Takes the place of the C library's: the scan's listings come here.
extern "C" ssize_t getdents64(int fd, void* buffer, size_t length)
{
    if (slow_listings.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return syscall(SYS_getdents64, fd, buffer, length);
}

namespace {

namespace fs = std::filesystem;

int threads_now()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::atoi(line.c_str() + 8);
    return 0;
}

// dir/d<i><tail>, built by appending: g++ 12 warns wrongly about chains of +.
std::string numbered(const TempDir& dir, int i, const char* tail)
{
    std::string name = "d";
    name += std::to_string(i);
    name += tail;
    return dir / name;
}

double scan_with(const TempDir& dir, FileNode& root, ScanSharing sharing)
{
    const ScanSharing saved = scan_sharing;
    scan_sharing = sharing;
    set_current_dir(dir.path());
    const double total = scan_directory(current_dir, &root);
    scan_sharing = saved;
    return total;
}

TEST(FileTreePool, GrowsWhileStorageIsReadAndBuildsTheSameTree)
{
    TempDir dir;
    for (int i = 0; i < 150; ++i) {
        fs::create_directories(numbered(dir, i, "/s"));
        write_file(numbered(dir, i, "/f"), std::string(std::size_t(i), 'x'));
    }
    const std::string disk_file = dir / "direct";
    write_file(disk_file, std::string(65536, 'r'));
    const int direct = open(disk_file.c_str(), O_RDONLY | O_DIRECT);
    if (direct < 0)
        GTEST_SKIP() << "no reads past the page cache on this file system";
    alignas(4096) static char block[65536];
    if (pread(direct, block, sizeof block, 0) != ssize_t(sizeof block)) {
        close(direct);
        GTEST_SKIP() << "no reads past the page cache on this file system";
    }

    FileNode sequential(nullptr);
    const double sequential_total = scan_with(dir, sequential, {1, 0, 512});

    std::atomic<bool> scanning{true};
    std::atomic<int> most_threads{0};
    std::thread reader([&] {
        while (scanning.load()) {
            (void)!pread(direct, block, sizeof block, 0);
            most_threads.store(std::max(most_threads.load(), threads_now()));
        }
    });
    const int before = threads_now();
    FileNode parallel(nullptr);
    slow_listings.store(true);
    const double parallel_total = scan_with(dir, parallel, {2, 0, 512});
    slow_listings.store(false);
    scanning.store(false);
    reader.join();
    close(direct);

    // Two threads of the scan and its watcher at first.
    EXPECT_GE(most_threads.load(), before + 4);
    EXPECT_EQ(parallel_total, sequential_total);
    expect_same_tree(&sequential, &parallel);
}

TEST(FileTreePool, KeepsItsSizeWhenNothingIsReadFromStorage)
{
    TempDir dir;
    for (int i = 0; i < 60; ++i)
        fs::create_directories(numbered(dir, i, "/s"));

    std::atomic<bool> scanning{true};
    std::atomic<int> most_threads{0};
    std::thread sampler([&] {
        while (scanning.load()) {
            most_threads.store(std::max(most_threads.load(), threads_now()));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const int before = threads_now();
    FileNode root(nullptr);
    slow_listings.store(true);
    scan_with(dir, root, {2, 0, 512});
    slow_listings.store(false);
    scanning.store(false);
    sampler.join();

    EXPECT_LE(most_threads.load(), before + 2);
    int entries = 0;
    for (const FileNode* node = root.child; node; node = node->next)
        entries += node->child != nullptr;
    EXPECT_EQ(entries, 60);
}

}  // namespace
