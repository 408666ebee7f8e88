// The scan under resource limits and on a file system that fails: few file
// descriptors, threads that cannot be started, a listing that fails halfway.
// Limits are set in a child process, which reports by its exit status.
#include "file_tree.h"

#include "deep_chain.h"
#include "random_tree.h"
#include "scan_with.h"
#include "slow_mount.h"
#include "temp_dir.h"
#include "tree_compare.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <linux/close_range.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Shared among threads in small batches from the first entry on.
constexpr ScanSharing eager_sharing{4, 0, 8};

// Runs body in a child with only the standard descriptors open; its exit
// status is 0 when body recorded no failure.
int in_child(const std::function<void()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        syscall(SYS_close_range, 3u, ~0u, 0u);
        body();
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void set_limit(int resource, rlim_t value)
{
    const rlimit limit{value, value};
    ASSERT_EQ(setrlimit(resource, &limit), 0);
}

// More threads wanted than sixteen descriptors let hold directories open
// for their subdirectories: none are held.
constexpr ScanSharing ten_threads_sharing{10, 0, 8};

// Scans dir in a child under a limit of descriptors and expects the tree and
// total that the unlimited scan gave, and no report of too few descriptors.
void expect_unlimited_tree(const std::string& dir, const FileNode& unlimited, double unlimited_total,
                           rlim_t descriptors, const ScanSharing& sharing = eager_sharing)
{
    EXPECT_EQ(in_child([&] {
                  set_limit(RLIMIT_NOFILE, descriptors);
                  FileNode limited(nullptr);
                  const double total = scan_with(dir, limited, sharing);
                  EXPECT_FALSE(scan_progress.out_of_descriptors.load());
                  EXPECT_EQ(total, unlimited_total);
                  expect_same_tree(&unlimited, &limited);
              }),
              0);
}

TEST(FileTreeLimits, FewDescriptorsGiveTheUnlimitedTree)
{
    TempDir outside;
    fs::create_directories(outside / "o/p");
    write_file(outside / "o/p/f", "12345");
    struct Row {
        const char* name;
        rlim_t descriptors;
        ScanSharing sharing;
    };
    const Row rows[] = {
        {"eight-descriptors-one-directory-at-a-time", 8, eager_sharing},
        {"sixteen-descriptors-fewer-than-threads-want", 16, eager_sharing},
        {"sixteen-descriptors-ten-threads-none-held-open-below", 16, ten_threads_sharing},
        {"sixty-four-descriptors-fewer-than-directories", 64, eager_sharing},
    };
    for (unsigned seed = 1; seed <= 4; ++seed) {
        TempDir dir;
        make_random_tree(dir.path(), outside, seed);
        // A chain deeper than any of the limits, with files to look up.
        std::string deep = dir / "chain";
        for (int level = 0; level < 80; ++level) {
            deep += "/d";
            fs::create_directories(deep);
            write_file(deep + "/f", std::string(std::size_t(level), 'c'));
        }
        FileNode unlimited(nullptr);
        const double unlimited_total = scan_with(dir.path(), unlimited, eager_sharing);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", seed " + std::to_string(seed));
            expect_unlimited_tree(dir.path(), unlimited, unlimited_total, row.descriptors, row.sharing);
        }
    }
}

TEST(FileTreeLimits, PathsTooLongToNameAtOnceGiveTheUnlimitedTree)
{
    TempDir dir;
    const std::string level_name(250, 'd');
    const int levels = make_deep_chain(dir, level_name, 9'000);
    FileNode unlimited(nullptr);
    ASSERT_EQ(scan_with(dir.path(), unlimited, eager_sharing), double(levels));
    struct Row {
        const char* name;
        rlim_t descriptors;
    };
    const Row rows[] = {
        {"eight-descriptors-none-kept-open-below-walked-name-by-name", 8},
        {"sixteen-descriptors-few-kept-open-below", 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expect_unlimited_tree(dir.path(), unlimited, double(levels), row.descriptors);
    }
    const int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    remove_chain(fd, level_name);
    close(fd);
}

TEST(FileTreeLimits, TooFewDescriptorsAreReportedNotAPartialTotal)
{
    TempDir dir;
    fs::create_directories(dir / "a/b");
    write_file(dir / "a/b/f", "1234");
    EXPECT_EQ(in_child([&] {
                  // Three free besides the standard ones: fewer than the scan needs.
                  set_limit(RLIMIT_NOFILE, 6);
                  FileNode root(nullptr);
                  EXPECT_EQ(scan_with(dir.path(), root, eager_sharing), 0.0);
                  EXPECT_TRUE(scan_progress.out_of_descriptors.load());
              }),
              0);
}

TEST(FileTreeLimits, ThreadsThatCannotStartLeaveTheTreeWhole)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user with no threads left";
    TempDir outside;
    TempDir dir;
    fs::permissions(outside.path(), fs::perms::all);
    fs::permissions(dir.path(), fs::perms::all);
    const std::vector<std::string> closed = make_random_tree(dir.path(), outside, 7);
    for (const std::string& path : closed)
        fs::permissions(path, fs::perms::all);
    FileNode whole(nullptr);
    const double whole_total = scan_with(dir.path(), whole, eager_sharing);
    EXPECT_EQ(in_child([&] {
                  // Root may start threads whatever its limit says.
                  set_limit(RLIMIT_NPROC, 0);
                  ASSERT_EQ(setgroups(0, nullptr), 0);
                  ASSERT_EQ(setgid(65534), 0);
                  ASSERT_EQ(setuid(65534), 0);
                  FileNode root(nullptr);
                  const double total = scan_with(dir.path(), root, eager_sharing);
                  EXPECT_EQ(scan_progress.threads.load(), 1u) << "no thread could start";
                  EXPECT_EQ(total, whole_total);
                  expect_same_tree(&whole, &root);
              }),
              0);
}

// The names of dir in the order its listing gives them.
std::vector<std::string> listing_order(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* listing = opendir(dir.c_str());
    while (const dirent* entry = readdir(listing))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            names.push_back(entry->d_name);
    closedir(listing);
    return names;
}

// The errors a remote file system gives a listing that breaks off; FUSE
// hands each to getdents64 unchanged (as strace shows).
TEST(FileTreeLimits, ListingThatFailsHalfwayKeepsWhatWasRead)
{
    TempDir dir;
    const std::string source = dir / "source";
    fs::create_directories(source + "/half");
    fs::create_directories(source + "/whole/below");
    for (int i = 0; i < 12; ++i)
        write_file(source + "/half/f" + std::to_string(i), std::string(std::size_t(1) << i, 'h'));
    write_file(source + "/whole/below/g", "1234567");
    write_file(source + "/top", "12");

    double half_bytes = 0;
    std::set<std::string> first_five;
    for (const std::string& name : listing_order(source + "/half")) {
        if (first_five.size() == 5)
            break;
        first_five.insert(name);
        half_bytes += double(fs::file_size(source + "/half/" + name));
    }
    struct Row {
        const char* name;
        const char* error;
    };
    const Row rows[] = {
        {"input-output-error", "EIO"},
        {"stale-handle-of-a-network-file-system", "ESTALE"},
        {"server-timed-out", "ETIMEDOUT"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SlowMount mount(source, {"--fail-dir=half", "--fail-after=5", std::string("--fail-errno=") + row.error});
        if (!mount.mounted())
            GTEST_SKIP() << "no FUSE mount here (needs /dev/fuse and root)";
        // The fixture fails as it is told to, not with some other error.
        DIR* listing = opendir((mount.path() + "/half").c_str());
        ASSERT_NE(listing, nullptr);
        std::size_t read = 0;
        errno = 0;
        while (readdir(listing))
            ++read;
        EXPECT_STREQ(strerrorname_np(errno), row.error);
        closedir(listing);
        EXPECT_EQ(read, 5u);

        for (const ScanSharing sharing : {ScanSharing{1, 2000, 512}, eager_sharing}) {
            SCOPED_TRACE(sharing.threads == 1 ? "one-thread" : "shared");
            FileNode root(nullptr);
            const double total = scan_with(mount.path(), root, sharing);
            EXPECT_EQ(total, half_bytes + 7 + 2);
            std::set<std::string> listed;
            for (const FileNode* node = root.child; node; node = node->next)
                if (std::string(node->name) == "half")
                    for (const FileNode* entry = node->child; entry; entry = entry->next)
                        listed.insert(entry->name);
            EXPECT_EQ(listed, first_five);
        }
    }
}

}  // namespace
