// The scan's pool grows while its threads wait for the file system, and only
// then. A binary of its own: it slows every listing the scan reads, and it
// mounts the slow file system of tests/slowfs.
#include "file_tree.h"

#include "scan_with.h"
#include "slow_mount.h"
#include "temp_dir.h"
#include "tree_compare.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> busy_listings{false};

}  // namespace

// Takes the place of the C library's: the scan's listings come here.
extern "C" ssize_t getdents64(int fd, void* buffer, size_t length)
{
    // Work, not waiting: the thread keeps its core.
    if (busy_listings.load()) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
        while (std::chrono::steady_clock::now() < until) {
        }
    }
    return syscall(SYS_getdents64, fd, buffer, length);
}

namespace {

namespace fs = std::filesystem;

// dir/d<i><tail>, built by appending: g++ 12 warns wrongly about chains of +.
std::string numbered(const std::string& dir, int i, const char* tail)
{
    std::string name = dir;
    name += "/d";
    name += std::to_string(i);
    name += tail;
    return name;
}

TEST(FileTreePool, GrowsWhileItsThreadsWaitForTheFileSystemAndBuildsTheSameTree)
{
    TempDir dir;
    const std::string source = dir / "source";
    for (int i = 0; i < 30; ++i) {
        fs::create_directories(numbered(source, i, "/s"));
        for (int f = 0; f < 12; ++f)
            write_file(numbered(source, i, "/f") + std::to_string(f), std::string(std::size_t(i + f), 'x'));
    }
    FileNode sequential(nullptr);
    const double sequential_total = scan_with(source, sequential, {1, 2000, 512});
    ASSERT_EQ(scan_progress.threads.load(), 1u);

    SlowMount mount(source, {"--delay-us=1000"});
    if (!mount.mounted())
        GTEST_SKIP() << "no FUSE mount here (needs /dev/fuse and root)";
    FileNode parallel(nullptr);
    const double parallel_total = scan_with(mount.path(), parallel, {2, 2000, 512});
    const unsigned threads = scan_progress.threads.load();
    const int in_flight = mount.unmount();

    // Two threads at first; growth adds two at a time.
    EXPECT_GE(threads, 6u);
    EXPECT_GE(in_flight, 4);
    EXPECT_EQ(parallel_total, sequential_total);
    expect_same_tree(&sequential, &parallel, source.size(), mount.path().size());
}

TEST(FileTreePool, KeepsItsSizeWhileItsThreadsWork)
{
    TempDir dir;
    for (int i = 0; i < 60; ++i)
        fs::create_directories(numbered(dir.path(), i, "/s"));

    FileNode root(nullptr);
    busy_listings.store(true);
    scan_with(dir.path(), root, {2, 0, 512});
    busy_listings.store(false);

    EXPECT_EQ(scan_progress.threads.load(), 2u);
    int entries = 0;
    for (const FileNode* node = root.child; node; node = node->next)
        entries += node->child != nullptr;
    EXPECT_EQ(entries, 60);
}

}  // namespace
