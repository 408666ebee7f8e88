#include "file_tree.h"

#include "temp_dir.h"
#include "tree_builder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <pthread.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<const FileNode*> chain_of(const FileNode* directory)
{
    std::vector<const FileNode*> entries;
    for (const FileNode* node = directory->child; node; node = node->next)
        entries.push_back(node);
    return entries;
}

const FileNode* entry_named(const FileNode* directory, const std::string& name)
{
    for (const FileNode* node : chain_of(directory))
        if (name == node->name)
            return node;
    return nullptr;
}

// Every node below directory as its path relative to prefix, with "/" after
// a directory node that got entries.
void collect(const FileNode* directory, std::size_t prefix, std::set<std::string>& out)
{
    for (const FileNode* node : chain_of(directory)) {
        out.insert(std::string(node->path.GetString() + prefix) + (node->child ? "/" : ""));
        collect(node, prefix, out);
    }
}

std::set<std::string> shape_of(const FileNode& root, const TempDir& dir)
{
    std::set<std::string> shape;
    collect(&root, dir.path().string().size() + 1, shape);
    return shape;
}

double scan_temp(const TempDir& dir, FileNode& root)
{
    set_current_dir(dir.path());
    return scan_directory(current_dir, &root);
}

TEST(FileTreePaths, JoinWithOneSeparator)
{
    const struct {
        const char* name;
        const char* current;
        const char* entries_directory;
    } rows[] = {
        {"plain-directory-gets-separator", "/work", "/work/"},
        {"trailing-separator-not-doubled", "/work/", "/work/"},
        {"file-system-root-not-doubled", "/", "/"},
        {"empty-path-gives-leading-separator", "", "/"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        set_current_dir(row.current);
        FileNode root(nullptr);
        FileNode file(&root);
        file.name = "a.txt";
        EXPECT_STREQ(directory_path(&root), row.current);
        EXPECT_STREQ(full_path(&root), row.entries_directory);
        EXPECT_STREQ(directory_path(&file), row.entries_directory);
        EXPECT_STREQ(full_path(&file), (std::string(row.entries_directory) + "a.txt").c_str());
    }
}

TEST(FileTreePaths, BelowTheRootJoinTheParentsPath)
{
    set_current_dir("/work");
    FileNode root(nullptr);
    FileNode docs(&root);
    docs.path = "/work/docs";
    docs.name = docs.path.GetString() + 6;
    FileNode file(&docs);
    file.name = "b.txt";
    EXPECT_STREQ(directory_path(&file), "/work/docs");
    EXPECT_STREQ(full_path(&file), "/work/docs/b.txt");
}

TEST(FileTreeScan, BuildsNodesPathsAndTotal)
{
    TempDir dir;
    write_file(dir / "a.txt", "abc");
    write_file(dir / "b.txt", "defg");
    write_file(dir / ".hidden", "hi");
    fs::create_directory(dir / "docs");
    write_file(dir / "docs/c.txt", "0123456789");
    fs::create_directory(dir / "empty");

    FileNode root(nullptr);
    EXPECT_EQ(scan_temp(dir, root), 19.0);
    EXPECT_EQ(shape_of(root, dir),
              (std::set<std::string>{"a.txt", "b.txt", ".hidden", "docs/", "docs/c.txt", "empty"}));

    for (const FileNode* node : chain_of(&root)) {
        SCOPED_TRACE(node->name);
        EXPECT_EQ(node->parent, &root);
        EXPECT_EQ(node->path, CString((dir / node->name).c_str()));
        EXPECT_STREQ(full_path(node), node->path);
        // The name is the tail of the stored path, not a copy.
        EXPECT_EQ(node->name, node->path.GetString() + node->path.GetLength() - std::strlen(node->name));
    }
    const FileNode* docs = entry_named(&root, "docs");
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(docs->size, 0.0);
    const FileNode* c = entry_named(docs, "c.txt");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parent, docs);
    EXPECT_EQ(c->size, 10.0);
    EXPECT_EQ(c->path, CString((dir / "docs/c.txt").c_str()));
    EXPECT_EQ(entry_named(&root, "a.txt")->size, 3.0);
    const FileNode* empty = entry_named(&root, "empty");
    EXPECT_EQ(empty->child, nullptr);
    EXPECT_EQ(empty->size, 0.0);
    EXPECT_TRUE(root.path.IsEmpty());
    EXPECT_STREQ(root.name, "");
}

TEST(FileTreeScan, ChainKeepsListingOrder)
{
    TempDir dir;
    for (int i = 0; i < 40; ++i)
        write_file(dir / (std::to_string(i * 7919 % 40) + ".n"), "");
    std::vector<std::string> listed;
    DIR* listing = opendir(dir.path().c_str());
    ASSERT_NE(listing, nullptr);
    while (const dirent* entry = readdir(listing))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            listed.push_back(entry->d_name);
    closedir(listing);

    FileNode root(nullptr);
    scan_temp(dir, root);
    std::vector<std::string> chained;
    for (const FileNode* node : chain_of(&root))
        chained.push_back(node->name);
    EXPECT_EQ(chained, listed);
}

TEST(FileTreeScan, SizesBeyondFourGigabytesAreExact)
{
    TempDir dir;
    write_sparse_file(dir / "big", 5'000'000'000);
    write_file(dir / "one", "1");
    FileNode root(nullptr);
    EXPECT_EQ(scan_temp(dir, root), 5'000'000'001.0);
    EXPECT_EQ(entry_named(&root, "big")->size, 5'000'000'000.0);
}

TEST(FileTreeScan, LinksCountWhatTheyLeadTo)
{
    TempDir dir;
    fs::create_directory(dir / "real");
    write_file(dir / "real/f", "123456");
    fs::create_symlink("real", dir / "to-dir");
    fs::create_symlink("real/f", dir / "to-file");
    fs::create_symlink("nowhere", dir / "dangling");

    FileNode root(nullptr);
    EXPECT_EQ(scan_temp(dir, root), 18.0);
    EXPECT_EQ(shape_of(root, dir),
              (std::set<std::string>{"real/", "real/f", "to-dir/", "to-dir/f", "to-file", "dangling"}));
    EXPECT_EQ(entry_named(&root, "to-file")->size, 6.0);
    EXPECT_EQ(entry_named(&root, "dangling")->size, 0.0);
}

TEST(FileTreeScan, NeverDescendsIntoADirectoryBeingScanned)
{
    const struct {
        const char* name;
        std::function<void(const TempDir&)> lay;
        double total;
        std::set<std::string> shape;
    } rows[] = {
        {"link-to-the-scanned-directory",
         [](const TempDir& d) {
             write_file(d / "z", "abc");
             fs::create_symlink(".", d / "self");
         },
         3,
         {"z", "self"}},
        {"link-up-to-the-root",
         [](const TempDir& d) {
             fs::create_directory(d / "a");
             write_file(d / "a/x", "x");
             fs::create_symlink("..", d / "a/up");
         },
         1,
         {"a/", "a/x", "a/up"}},
        {"absolute-link-to-a-parent",
         [](const TempDir& d) {
             fs::create_directories(d / "a/b");
             write_file(d / "a/b/x", "xy");
             fs::create_symlink(d / "a", d / "a/b/back");
         },
         2,
         {"a/", "a/b/", "a/b/x", "a/b/back"}},
        {"links-between-two-siblings",
         [](const TempDir& d) {
             fs::create_directory(d / "a");
             fs::create_directory(d / "b");
             write_file(d / "a/x", "x");
             write_file(d / "b/y", "yy");
             fs::create_symlink("../b", d / "a/to-b");
             fs::create_symlink("../a", d / "b/to-a");
         },
         6,
         {"a/", "a/x", "a/to-b/", "a/to-b/y", "a/to-b/to-a", "b/", "b/y", "b/to-a/", "b/to-a/x", "b/to-a/to-b"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        row.lay(dir);
        FileNode root(nullptr);
        EXPECT_EQ(scan_temp(dir, root), row.total);
        EXPECT_EQ(shape_of(root, dir), row.shape);
    }
}

// Creates a chain of directories, each with a 1-byte file f, below dir until
// a directory's path no longer fits the system's limit; returns how many
// levels can still be listed. The chain is made relative to open
// directories, since the deepest paths cannot be named whole.
int make_too_deep_chain(const TempDir& dir, const std::string& level_name)
{
    int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    std::size_t length = dir.path().string().size();
    int listable = 0;
    while (length < PATH_BUFFER_SIZE) {
        EXPECT_EQ(mkdirat(fd, level_name.c_str(), 0755), 0);
        const int next = openat(fd, level_name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        length += 1 + level_name.size();
        if (length < PATH_BUFFER_SIZE)
            ++listable;
        const int file = openat(fd, "f", O_WRONLY | O_CREAT, 0644);
        EXPECT_EQ(write(file, "1", 1), 1);
        close(file);
    }
    close(fd);
    return listable;
}

// Removes such a chain from the bottom up, again relative to open directories.
void remove_chain(int parent_fd, const std::string& level_name)
{
    const int fd = openat(parent_fd, level_name.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    unlinkat(fd, "f", 0);
    remove_chain(fd, level_name);
    close(fd);
    unlinkat(parent_fd, level_name.c_str(), AT_REMOVEDIR);
}

TEST(FileTreeScan, DirectoryWithTooLongPathKeepsItsNodeEmpty)
{
    TempDir dir;
    const std::string level_name(250, 'd');
    const int listable = make_too_deep_chain(dir, level_name);
    ASSERT_GT(listable, 2);

    FileNode root(nullptr);
    EXPECT_EQ(scan_temp(dir, root), double(listable));
    const FileNode* level = entry_named(&root, level_name);
    for (int i = 1; i < listable; ++i) {
        ASSERT_NE(level, nullptr);
        level = entry_named(level, level_name);
    }
    ASSERT_NE(level, nullptr);
    ASSERT_NE(entry_named(level, "f"), nullptr) << "the deepest listable level";
    const FileNode* too_long = entry_named(level, level_name);
    ASSERT_NE(too_long, nullptr);
    EXPECT_EQ(too_long->child, nullptr);
    EXPECT_GE(too_long->path.GetLength(), PATH_BUFFER_SIZE);
    remove_chain(AT_FDCWD, dir / level_name);
}

TEST(FileTreeScan, DeepTreeNeedsOneOpenListingAtATime)
{
    TempDir dir;
    std::string relative;
    for (int level = 0; level < 300; ++level)
        relative += "d/";
    fs::create_directories(dir / relative);
    write_file(dir / (relative + "bottom"), "1234");

    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit few = saved;
    few.rlim_cur = 64;  // far fewer than the tree has levels
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    FileNode root(nullptr);
    const double total = scan_temp(dir, root);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(total, 4.0);
}

TEST(FileTreeScan, UnreadableDirectoryKeepsItsNodeEmpty)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every directory";
    TempDir dir;
    fs::create_directory(dir / "closed");
    write_file(dir / "closed/inside", "12345");
    write_file(dir / "open", "12");
    fs::permissions(dir / "closed", fs::perms::none);
    FileNode root(nullptr);
    EXPECT_EQ(scan_temp(dir, root), 2.0);
    EXPECT_EQ(shape_of(root, dir), (std::set<std::string>{"closed", "open"}));
    fs::permissions(dir / "closed", fs::perms::owner_all);
}

TEST(FileTreeScan, MissingDirectoryGivesNothing)
{
    FileNode root(nullptr);
    set_current_dir("/nonexistent/fermeda-test");
    EXPECT_EQ(scan_directory(current_dir, &root), 0.0);
    EXPECT_EQ(root.child, nullptr);
}

// Runs work on a thread with a 64 KiB stack: a release that nests one call
// per node of a long chain or a deep tree overflows it.
void run_on_small_stack(const std::function<void()>& work)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    pthread_t thread;
    auto body = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(FileTreeRelease, LongChainsAndDeepTreesFreeWithoutDeepCalls)
{
    const struct {
        const char* name;
        int chain_length;
        int depth;
    } rows[] = {
        {"chain-of-100000-entries", 100'000, 1},
        {"tree-5000-levels-deep", 1, 5'000},
        {"deep-tree-of-wide-directories", 20, 2'000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto* root = new FileNode(nullptr);
        FileNode* directory = root;
        for (int level = 0; level < row.depth; ++level) {
            for (int i = 0; i < row.chain_length; ++i) {
                FileNode* node = new FileNode(directory);
                node->path = "/t/entry";
                node->next = directory->child;
                directory->child = node;
            }
            directory = directory->child;
        }
        run_on_small_stack([root] { delete root; });
    }
}

}  // namespace
