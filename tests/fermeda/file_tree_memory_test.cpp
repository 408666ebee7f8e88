// The scan when memory runs out: every allocation it makes may fail, and it
// must then report the failure, leave a tree that frees cleanly, and never
// take a failed listing for an empty directory. This binary replaces the
// global operator new so that the k-th allocation from now fails on demand;
// a child process under RLIMIT_AS covers the C heap as well.
#include "file_tree.h"

#include "temp_dir.h"
#include "tree_builder.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// g++ says so by macros, clang by __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZED 1
#elif defined(__has_feature)
#define SANITIZED (__has_feature(address_sanitizer) || __has_feature(thread_sanitizer))
#else
#define SANITIZED 0
#endif

namespace {

std::atomic<long> allocations_left{-1};  // below 0: none fails
std::atomic<long> allocations_made{0};

void* allocate(std::size_t size, std::size_t alignment)
{
    allocations_made.fetch_add(1, std::memory_order_relaxed);
    if (allocations_left.load(std::memory_order_relaxed) >= 0 &&
        allocations_left.fetch_sub(1, std::memory_order_relaxed) <= 0)
        throw std::bad_alloc();
    void* block = alignment > alignof(std::max_align_t)
                      ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                      : std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

}  // namespace

void* operator new(std::size_t size)
{
    return allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocate(size, std::size_t(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}

namespace {

namespace fs = std::filesystem;

// Every node's parent is the directory whose chain holds it.
long count_linked(const FileNode* directory)
{
    long count = 0;
    for (const FileNode* node = directory->child; node; node = node->next) {
        EXPECT_EQ(node->parent, directory);
        count += 1 + count_linked(node);
    }
    return count;
}

long open_descriptors()
{
    long count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

#if !SANITIZED
long virtual_size_bytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long kib = 0;
    while (status >> key)
        if (key == "VmSize:" && status >> kib)
            break;
    return kib * 1024;
}
#endif

// In a child whose address space ends a few megabytes above its present
// size; a tree of long paths needs more. It comes first: the helper threads
// of later tests leave heap arenas with room that no limit takes away. The
// child's status says what the scan reported: 0 out of memory, 1 a total as
// if complete, 2 no limit could be set.
TEST(ScanOutOfMemory, AddressSpaceLimitEndsInAReport)
{
#if SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
#else
    TempDir dir;
    std::string deep = dir.path();
    for (int level = 0; level < 12; ++level) {
        deep += "/" + std::string(250, char('a' + level));
        fs::create_directory(deep);
    }
    for (int i = 0; i < 4000; ++i)
        write_file(deep + "/" + std::to_string(i), "x");

    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            scan_sharing = {threads, 0, 64};
            // What earlier tests freed would otherwise still be room.
            malloc_trim(0);
            const auto end = rlim_t(virtual_size_bytes() + 4 * 1024 * 1024);
            const rlimit limit{end, end};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(2);
            bool reported = false;
            double total = -1;
            {
                FileNode root(nullptr);
                set_current_dir(dir.path());
                total = scan_directory(current_dir, &root);
                reported = scan_progress.out_of_memory.load();
            }
            _exit(reported && total == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
#endif
}

TEST(ScanOutOfMemory, EveryFailedAllocationIsReported)
{
    TempDir outside;
    write_file(outside / "far", "123");
    TempDir dir;
    // Enough files in b and b/c that their look-ups go to helpers while
    // the listing goes on into b/c and b/c/d.
    for (const char* sub : {"a", "b", "b/c", "b/c/d"}) {
        fs::create_directory(dir / sub);
        for (int i = 0; i < 9; ++i)
            write_file(dir / sub + "/f" + char('0' + i), std::string(std::size_t(i + 1), 'x'));
    }
    fs::create_symlink(outside.path(), dir / "b/out");
    fs::create_symlink("../a", dir / "b/c/up");

    const struct {
        const char* name;
        ScanSharing sharing;
    } rows[] = {
        {"on-the-calling-thread", {1, 0, 512}},
        {"shared-with-helpers-in-small-batches", {4, 0, 2}},
        {"look-ups-handed-to-helpers", {4, 0, 512}},
    };
    const ScanSharing saved = scan_sharing;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        scan_sharing = row.sharing;
        auto* whole = new FileNode(nullptr);
        set_current_dir(dir.path());
        const long descriptors = open_descriptors();
        allocations_made = 0;
        const double total = scan_directory(current_dir, whole);
        const long needed = allocations_made;
        delete whole;
        ASSERT_FALSE(scan_progress.out_of_memory.load());
        ASSERT_EQ(total, 3.0 + 4 * 45.0);
        // The arenas go back to the heap with the last node: a node made but
        // left out of the tree would keep them.
        const std::size_t heap_in_use = mallinfo2().uordblks;

        int reported = 0;
        for (long k = 0; k <= needed + needed / 4; ++k) {
            SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(needed) + " fails");
            auto* root = new FileNode(nullptr);
            set_current_dir(dir.path());
            allocations_left = k;
            const double partial = scan_directory(current_dir, root);
            allocations_left = -1;
            // A helper thread that could not start only slows the scan, so
            // a failure may leave the whole tree; never a part shown as all.
            if (scan_progress.out_of_memory.load()) {
                ++reported;
                EXPECT_EQ(partial, 0.0);
            } else {
                EXPECT_EQ(partial, total);
            }
            count_linked(root);
            delete root;
            EXPECT_EQ(open_descriptors(), descriptors) << "a directory left open";
            EXPECT_LT(mallinfo2().uordblks, heap_in_use + 64 * 1024) << "a node outside the tree";
        }
        EXPECT_GT(reported, needed / 2);
    }
    scan_sharing = saved;
}

}  // namespace
