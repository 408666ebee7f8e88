/*
 * Lays out small directory trees on disk, scans them, and compares the resulting nodes, paths,
 * sizes and totals with what was laid. Many cases go through scan_temp, which sets the current
 * directory and fills a root node the test owns; shape_of then flattens that tree into a set of
 * relative paths. Where links make the expected tree hard to write by hand, ReferenceWalk works it
 * out separately from the same directory. Scans shared among threads are compared with a
 * one-thread scan. The current directory, the sharing settings and the descriptor limit belong to
 * the whole process, so sharing and limit are put back after use.
 */
#include "file_tree.h"

#include "excerpt.h"

#include "temp_dir.h"
#include "tree_builder.h"
#include "deep_chain.h"
#include "random_tree.h"
#include "tree_compare.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <atomic>
#include <functional>
#include <random>
#include <thread>
#include <pthread.h>
#include <set>
#include <string>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The direct entries in chain order, without going deeper. The pointers are borrowed from the tree
// and last only as long as its root.
std::vector<const FileNode*> chain_of(const FileNode* directory)
{
    std::vector<const FileNode*> entries;
    for (const FileNode* node = directory->child; node; node = node->next)
        entries.push_back(node);
    return entries;
}

// Compares the text of the names and gives the first match, or null if the directory has no such
// entry.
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
        // Cuts prefix characters off the stored path, so each path must be at least that long. A
        // directory without entries looks the same as a file here: neither gets the "/".
        out.insert(std::string(node->path.GetString() + prefix) + (node->child ? "/" : ""));
        collect(node, prefix, out);
    }
}

// The 1 added to the length takes away the separator: with dir at "/tmp/x" the prefix is 7, and
// "/tmp/x/docs/c.txt" becomes "docs/c.txt". Being a set, the result says nothing about the order
// of a chain; tests of order compare the chains themselves.
std::set<std::string> shape_of(const FileNode& root, const TempDir& dir)
{
    std::set<std::string> shape;
    collect(&root, dir.path().string().size() + 1, shape);
    return shape;
}

// prefix followed by the number i.
std::string numbered(std::string prefix, int i)
{
    prefix += std::to_string(i);
    return prefix;
}

// The current directory has to be set before the scan, as the root node stores no path and its
// path is taken from there. The root should be a fresh node, since the scan hangs its entries on
// it.
double scan_temp(const TempDir& dir, FileNode& root)
{
    set_current_dir(dir.path());
    return scan_directory(current_dir, &root);
}

// The root node carries neither path nor name here, so what both functions return must come from
// the current directory. For the root, full_path is the directory with its separator, ready for a
// name to be appended: "/work" gives "/work/", and the file in it "/work/a.txt".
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
    // The name points into the node's own path, past the 6 characters of "/work/". The path must
    // therefore be set first and stay unchanged while the name is in use.
    docs.name = docs.path.GetString() + 6;
    FileNode file(&docs);
    // This node gets no path of its own, so full_path has to join the path of docs, a separator
    // and the name.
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
    // 3 + 4 + 2 + 10 bytes: the hidden file counts like the others, and the directories add
    // nothing.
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
    // A directory's node does not sum up its contents: the 10 bytes of c.txt appear in the scan's
    // total and in the file's node, not here.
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
    // The scan leaves the root without path and name, which is why the paths of its entries depend
    // on the current directory.
    EXPECT_TRUE(root.path.IsEmpty());
    EXPECT_STREQ(root.name, "");
}

TEST(FileTreeScan, ChainKeepsListingOrder)
{
    TempDir dir;
    // 7919 has no common factor with 40, so the products modulo 40 give each number once: 0, 39,
    // 38 and so on. The files are thus not created in rising order of their names.
    for (int i = 0; i < 40; ++i)
        write_file(dir / (std::to_string(i * 7919 % 40) + ".n"), "");
    std::vector<std::string> listed;
    // The expected order is what readdir gives for the same unchanged directory, not a sorted one,
    // as the file system is free to choose it.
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

// 5,000,000,000 does not fit in 32 bits; cut to them it would be 705,032,704. A double holds whole
// numbers exactly up to 2^53, so the comparison with one byte more can be exact too.
TEST(FileTreeScan, SizesBeyondFourGigabytesAreExact)
{
    TempDir dir;
    write_sparse_file(dir / "big", 5'000'000'000);
    write_file(dir / "one", "1");
    FileNode root(nullptr);
    EXPECT_EQ(scan_temp(dir, root), 5'000'000'001.0);
    EXPECT_EQ(entry_named(&root, "big")->size, 5'000'000'000.0);
}

// The scan's rules in their plain form, one directory after the other by
// full path: every directory of the tree itself is entered where it lies; a
// link to a directory brings it in only if nothing entered it before, in
// depth-first listing order; a link to anything else is a file of size 0.
class ReferenceWalk {
public:
    explicit ReferenceWalk(const std::string& root) : prefix_(root.size() + 1)
    {
        // The tree's own directories must all be known before the first link is looked at.
        // Otherwise a link listed early could bring in a directory that lies further on in the
        // tree.
        collect_tree(root);
        visit(root, true);
    }
    double total = 0;
    std::set<std::string> shape;  // as shape_of gives it

private:
    using Key = std::pair<dev_t, ino_t>;

    void collect_tree(const std::string& path)
    {
        struct stat info;
        // lstat does not follow links, so a link to a directory ends here like a file, and the
        // recursion stays among the directories that lie in the tree itself.
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return;
        // An inode number is unique only within its file system, hence the device in the key.
        entered_.insert({info.st_dev, info.st_ino});
        for (const std::string& name : names_in(path))
            collect_tree(path + "/" + name);
    }

    // The listing is closed before the caller goes into any entry, so the walk holds one
    // descriptor at a time at any depth. A directory that cannot be opened gives no names and
    // looks empty.
    static std::vector<std::string> names_in(const std::string& path)
    {
        std::vector<std::string> names;
        if (DIR* listing = opendir(path.c_str())) {
            while (const dirent* entry = readdir(listing))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.push_back(entry->d_name);
            closedir(listing);
        }
        return names;
    }

    // Returns whether the directory at path got entries.
    bool visit(const std::string& path, bool in_tree)
    {
        // Becomes true with the first name, even if that entry is a file or an empty directory.
        // This matches shape_of, which adds "/" when a node has a child.
        bool any = false;
        for (const std::string& name : names_in(path)) {
            any = true;
            const std::string entry = path + "/" + name;
            std::string shown = entry.substr(prefix_);
            struct stat own;
            struct stat target;
            lstat(entry.c_str(), &own);
            const bool link = S_ISLNK(own.st_mode);
            // stat is asked for links alone and follows them to the end. If it fails, as for a
            // dangling link, the entry counts as a file and target, left unfilled, is not read.
            const bool directory =
                link ? stat(entry.c_str(), &target) == 0 && S_ISDIR(target.st_mode) : S_ISDIR(own.st_mode);
            if (!directory) {
                // The size lstat gives for a link is the length of the text it holds, which must
                // not enter the total.
                total += link ? 0 : double(own.st_size);
            } else {
                const struct stat& info = link ? target : own;
                const Key key{info.st_dev, info.st_ino};
                // A directory of the tree itself is entered without asking the set: collect_tree
                // has already put its key there, so insert would report false. Links, and
                // directories below a link, are entered only if their key is new. With a/to-b
                // leading to b in the same tree, the key is known and to-b stays empty.
                const bool enter = (!link && in_tree) || entered_.insert(key).second;
                // Below a link in_tree turns false and stays so, since collect_tree did not visit
                // those directories and each must claim its key before it is entered.
                if (enter && visit(entry, in_tree && !link))
                    shown += "/";
            }
            shape.insert(shown);
        }
        return any;
    }

    std::size_t prefix_;
    std::set<Key> entered_;
};

// Scans and walks the same directory, which must not change in between. The memory check comes
// along because a scan that ran short would differ from the reference for a reason that has
// nothing to do with links.
void expect_as_reference(const TempDir& dir)
{
    FileNode root(nullptr);
    const double total = scan_temp(dir, root);
    EXPECT_FALSE(scan_progress.out_of_memory.load());
    const ReferenceWalk reference(dir.path());
    EXPECT_EQ(total, reference.total);
    EXPECT_EQ(shape_of(root, dir), reference.shape);
}

TEST(FileTreeScan, LinkToAFileIsAnEmptyFile)
{
    TempDir dir;
    write_file(dir / "f", "123456");
    fs::create_symlink("f", dir / "to-file");
    fs::create_symlink("nowhere", dir / "dangling");
    FileNode root(nullptr);
    // Following to-file would give 12, and counting the links' own text would add 1 for "f" and 7
    // for "nowhere". The 6 bytes of f alone rule out both.
    EXPECT_EQ(scan_temp(dir, root), 6.0);
    EXPECT_EQ(shape_of(root, dir), (std::set<std::string>{"f", "to-file", "dangling"}));
    EXPECT_EQ(entry_named(&root, "to-file")->size, 0.0);
    EXPECT_EQ(entry_named(&root, "f")->size, 6.0);
}

TEST(FileTreeScan, EveryDirectoryIsEnteredOnce)
{
    TempDir outside;
    fs::create_directories(outside / "o/inner");
    write_file(outside / "o/x", "1234");
    write_file(outside / "o/inner/y", "12");
    const struct {
        const char* name;
        std::function<void(const TempDir&)> lay;
        double total;
        std::set<std::string> shape;
    } rows[] = {
        {"link-to-the-scanned-directory",
         [](const TempDir& d) {
             write_file(d / "z", "abc");
             // The scanned directory counts as entered from the start, so a link to it stays
             // without entries and its shape has no "/".
             fs::create_symlink(".", d / "self");
         },
         3, {"z", "self"}},
        {"link-up-to-the-root",
         [](const TempDir& d) {
             fs::create_directory(d / "a");
             write_file(d / "a/x", "x");
             fs::create_symlink("..", d / "a/up");
         },
         1, {"a/", "a/x", "a/up"}},
        {"links-between-two-siblings",
         [](const TempDir& d) {
             fs::create_directory(d / "a");
             fs::create_directory(d / "b");
             write_file(d / "a/x", "x");
             write_file(d / "b/y", "yy");
             // Both siblings lie in the tree, so each is entered at its own place and neither link
             // brings anything in, in whichever order they are listed: 1 + 2 bytes.
             fs::create_symlink("../b", d / "a/to-b");
             fs::create_symlink("../a", d / "b/to-a");
         },
         3, {"a/", "a/x", "a/to-b", "b/", "b/y", "b/to-a"}},
        {"outside-directory-reached-by-two-links",
         [&outside](const TempDir& d) {
             fs::create_directory(d / "a");
             fs::create_symlink(outside / "o", d / "a/first");
             fs::create_symlink(outside / "o", d / "second");
         },
         6, {}},
        {"link-into-what-an-earlier-link-brought",
         [&outside](const TempDir& d) {
             // The total is 4 + 2 either way. If a-inner is listed first it takes y, and b-outer
             // then brings x and an inner without entries; if b-outer comes first it brings both
             // files, and a-inner stays empty.
             fs::create_symlink(outside / "o/inner", d / "a-inner");
             fs::create_symlink(outside / "o", d / "b-outer");
         },
         6, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        row.lay(dir);
        FileNode root(nullptr);
        EXPECT_EQ(scan_temp(dir, root), row.total);
        // An empty shape: which way comes first depends on the listing order.
        if (!row.shape.empty()) {
            EXPECT_EQ(shape_of(root, dir), row.shape);
        }
        // Rows without a fixed shape still get theirs checked here, as the reference reads the
        // same listing order as the scan.
        expect_as_reference(dir);
    }
}

TEST(FileTreeScan, LinkWebsEndWithTheReferenceTree)
{
    TempDir outside;
    write_file(outside / "far", "12345");
    const struct {
        const char* name;
        std::function<void(const TempDir&)> lay;
    } rows[] = {
        {"fan-of-21-directories-each-linking-to-the-others",
         [](const TempDir& d) {
             for (int i = 0; i <= 20; ++i) {
                 fs::create_directory(d / numbered("d", i));
                 write_file(d / (numbered("d", i) + "/f"), std::string(std::size_t(i), 'x'));
             }
             // Each of the 21 directories links to the 20 others, 420 links in all. Following them
             // by path would open a number of ways that grows like a factorial; with each
             // directory entered once, the links stay without entries.
             for (int i = 0; i <= 20; ++i)
                 for (int j = 0; j <= 20; ++j)
                     if (i != j)
                         fs::create_symlink(numbered("../d", j), d / (numbered("d", i) + numbered("/l", j)));
         }},
        {"link-to-the-scan-root-from-below",
         [](const TempDir& d) {
             fs::create_directories(d / "a/b");
             write_file(d / "a/b/f", "abc");
             // The target is an absolute path and leads out of the tree and back in. It must be
             // recognised by the directory it reaches, not by the text of the link.
             fs::create_symlink(d.path(), d / "a/b/root");
         }},
        {"outside-directory-linked-from-a-web",
         [&outside](const TempDir& d) {
             for (int i = 0; i < 5; ++i) {
                 fs::create_directory(d / numbered("w", i));
                 fs::create_symlink(outside.path(), d / (numbered("w", i) + "/out"));
                 fs::create_symlink(d.path(), d / (numbered("w", i) + "/home"));
             }
             // This link is put into outside, which all rows share and which outlives the row's
             // own directory. A row added after this one would find it there.
             fs::create_symlink(d.path(), outside / "back");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        row.lay(dir);
        expect_as_reference(dir);
    }
}

// A link to "/" brings the whole file system in once: the scan's own root
// stays an empty node there, and the kernel's file systems are not listed.
TEST(FileTreeScan, LinkToTheFileSystemRootEnds)
{
    TempDir dir;
    write_file(dir / "mine", "12");
    fs::create_symlink("/", dir / "z");
    FileNode root(nullptr);
    // The total is not compared with anything: the rest of the file system is not under the test's
    // control.
    scan_temp(dir, root);
    EXPECT_FALSE(scan_progress.out_of_memory.load());
    const FileNode* z = entry_named(&root, "z");
    ASSERT_NE(z, nullptr);
    ASSERT_NE(z->child, nullptr);
    for (const char* pseudo : {"proc", "sys"}) {
        SCOPED_TRACE(pseudo);
        const FileNode* node = entry_named(z, pseudo);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->child, nullptr);
    }
    // Down the path to the scan root inside z: each level is there, the last
    // has no entries of its own.
    const FileNode* level = z;
    // The nodes inside z follow the real directories, so links in the temporary path must be
    // resolved first. The leading "/" is dropped, as z stands for it: "/tmp/abc" is looked up as
    // "tmp", then "abc".
    for (const auto& part : fs::canonical(dir.path()).relative_path()) {
        level = entry_named(level, part.string());
        ASSERT_NE(level, nullptr) << part;
    }
    EXPECT_EQ(level->child, nullptr);
}

// Files below /proc and /sys can never hold the chosen byte.
TEST(FileTreeScan, ScanOfTheFileSystemRootEndsWithoutKernelFiles)
{
    set_current_dir("/");
    FileNode root(nullptr);
    const double total = scan_directory(current_dir, &root);
    EXPECT_FALSE(scan_progress.out_of_memory.load());
    EXPECT_GT(total, 0.0);
    for (const char* pseudo : {"proc", "sys"}) {
        SCOPED_TRACE(pseudo);
        const FileNode* node = entry_named(&root, pseudo);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->child, nullptr);
        EXPECT_EQ(node->size, 0.0);
    }
    // The root's own "/" must serve as the separator; a second one would give "//proc".
    EXPECT_STREQ(entry_named(&root, "proc")->path, "/proc");
}

TEST(FileTreeScan, PathsOfAnyLengthAreScannedCompletely)
{
    TempDir dir;
    const std::string level_name(250, 'd');
    // Each level holds a file f of one byte, so the total equals the number of levels. A name of
    // 250 characters fits the usual limit of 255, while the whole path grows far beyond the 4096
    // that Linux takes in one call.
    const int levels = make_deep_chain(dir, level_name, 30'500);
    FileNode root(nullptr);
    EXPECT_EQ(scan_temp(dir, root), double(levels));
    const FileNode* level = &root;
    for (int i = 0; i < levels; ++i) {
        level = entry_named(level, level_name);
        ASSERT_NE(level, nullptr) << "level " << i;
        ASSERT_NE(entry_named(level, "f"), nullptr) << "level " << i;
    }
    const FileNode* deepest = entry_named(level, "f");
    EXPECT_GT(deepest->path.GetLength(), 30'000);
    // The stored path and the one joined from the parent must agree at this length too, which
    // shows that neither was cut.
    EXPECT_EQ(deepest->path, full_path(deepest));

    // An excerpt from the deepest file, read through its directories: its
    // byte lies after those of the files before it in walk order.
    double before = 0;
    // The stack replaces recursion. The loop stops with deepest on top, before its own size is
    // added, so before is the offset of its first byte.
    std::vector<const FileNode*> pending{root.child};
    while (!pending.empty() && pending.back() != deepest) {
        const FileNode* node = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        // The child is pushed last and so taken first: a node's contents come before the entries
        // that follow it. Null pointers are pushed as well and dropped when they come up.
        pending.push_back(node->next);
        pending.push_back(node->child);
        before += node->size;
    }
    struct : ExcerptView {
        // Does nothing, so no window is needed; the excerpt is read straight from m_text.
        BOOL UpdateData(BOOL) override { return TRUE; }
    } view;
    main_dlg = &view;
    // Half a byte past the start lies inside the file's single byte, clear of the border with the
    // file before it.
    show_excerpt_at(&root, before + 0.5);
    // view is a local object, so the global pointer must not keep its address beyond this test.
    main_dlg = nullptr;
    // Inside its only byte the excerpt is empty, but the path and the empty
    // line are only shown for a file that opened. Compared whole, not
    // printed: the path alone is 30,000 bytes.
    EXPECT_TRUE(view.m_text == deepest->path + "\r\n\r\n");
    // The chain is removed through an open descriptor and the name of a level, because its full
    // path is too long for a system call.
    int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    remove_chain(fd, level_name);
    close(fd);
}

// Runs work with the scan shared as sharing says, and restores the default.
template <typename Work>
void with_sharing(ScanSharing sharing, Work work)
{
    // An assertion that fails inside work returns from work alone, so the restore below still runs
    // and later tests see the default.
    const ScanSharing saved = scan_sharing;
    scan_sharing = sharing;
    work();
    scan_sharing = saved;
}

// Shared among many threads in batches of three, from the first entry on.
constexpr ScanSharing eager_sharing{8, 0, 3};
// Gives the tree that the shared scans are measured against.
constexpr ScanSharing one_thread{1, 0, 512};

TEST(FileTreeScan, ParallelScanBuildsTheSequentialTreeAlsoWithUnreadableDirectories)
{
    TempDir outside;
    fs::create_directories(outside / "o/p");
    write_file(outside / "o/p/f", "12345");
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir dir;
        const std::vector<std::string> closed = make_random_tree(dir.path(), outside, seed);
        FileNode sequential(nullptr);
        FileNode parallel(nullptr);
        double sequential_total = 0;
        double parallel_total = 0;
        // Listing the descriptors opens one itself. That happens in both counts, so it cancels out
        // and a difference means the scans left something open.
        const auto descriptors = std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
        with_sharing(one_thread, [&] { sequential_total = scan_temp(dir, sequential); });
        with_sharing(eager_sharing, [&] { parallel_total = scan_temp(dir, parallel); });
        EXPECT_EQ(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()), descriptors)
            << "a directory left open";
        EXPECT_EQ(parallel_total, sequential_total);
        expect_same_tree(&sequential, &parallel);
        // permissions throws for a path it cannot reach, so a closed directory has to be opened
        // before a closed one inside it. Going backwards fits a list that names the inner one
        // first.
        for (auto open = closed.rbegin(); open != closed.rend(); ++open)
            fs::permissions(*open, fs::perms::owner_all);
        // Permission bits do not hold root back, so for root the scans saw the same entries as the
        // reference sees now, after the directories were opened.
        if (geteuid() != 0)
            continue;  // the reference walk cannot list what the scan could not
        const ReferenceWalk reference(dir.path());
        EXPECT_EQ(parallel_total, reference.total);
        EXPECT_EQ(shape_of(parallel, dir), reference.shape);
    }
}

// One thread lists down a chain of directories holding files while others
// look the files up; the tree is still the sequential one.
TEST(FileTreeScan, ChainOfDirectoriesWithFilesBuildsTheSequentialTree)
{
    TempDir dir;
    std::string level = dir.path();
    for (int depth = 0; depth < 40; ++depth) {
        // level keeps growing, so each directory lies in the one before and ends up with 12 files
        // and one directory. The sizes depend on both depth and number, so a size given to the
        // wrong file is likely to show.
        level += "/d";
        fs::create_directory(level);
        for (int i = 0; i < 12; ++i)
            write_file(numbered(level + "/f", i), std::string(std::size_t(depth + i), 'x'));
    }
    // The link at the bottom leads back to the topmost d, which the tree holds already; it must
    // stay empty in both scans, although other threads may still be busy higher up.
    fs::create_symlink(dir / "d", level + "/up");
    FileNode sequential(nullptr);
    FileNode parallel(nullptr);
    double sequential_total = 0;
    double parallel_total = 0;
    with_sharing(one_thread, [&] { sequential_total = scan_temp(dir, sequential); });
    with_sharing({4, 0, 512}, [&] { parallel_total = scan_temp(dir, parallel); });
    EXPECT_EQ(parallel_total, sequential_total);
    expect_same_tree(&sequential, &parallel);
}

// A directory mounted a second time is one directory: only its first place
// in depth-first listing order keeps its entries, and a mount of an
// ancestor below itself ends. Mounts are made in a private mount namespace of
// a child; without the right to make one, the test is skipped.
TEST(FileTreeScan, SecondMountOfADirectoryKeepsNoEntries)
{
    const struct {
        const char* name;
        const char* source;  // mounted again at target
        const char* target;
    } rows[] = {
        {"same-directory-in-two-places", "a", "b/m"},
        {"ancestor-mounted-below-itself", ".", "a/loop"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        fs::create_directories(dir / "a/loop");
        fs::create_directories(dir / "b/m");
        write_file(dir / "a/x", "abc");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The order matters: first a mount namespace of its own, then all mounts made private
            // so that nothing spreads back, and only then the second mount. As this changes the
            // whole process, it is done in a child.
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount((dir / row.source).c_str(), (dir / row.target).c_str(), nullptr, MS_BIND, nullptr) != 0)
                _exit(77);
            FileNode sequential(nullptr);
            FileNode parallel(nullptr);
            double totals[2] = {0, 0};
            with_sharing(one_thread, [&] { totals[0] = scan_temp(dir, sequential); });
            with_sharing(eager_sharing, [&] { totals[1] = scan_temp(dir, parallel); });
            const std::set<std::string> shape = shape_of(sequential, dir);
            // Each count is 0 or 1, and the sum must be 1. For the first row x may show up in a or
            // in b/m, for the second in a or once more through a/loop.
            const int with_x = int(shape.count("a/x") + shape.count("b/m/x") + shape.count("a/loop/a/x"));
            // x has 3 bytes, so a directory entered twice would give 6. The first check that fails
            // decides the status. _exit skips the destructors, so the child does not remove the
            // directory the parent still uses.
            _exit(totals[0] != 3 ? 1 : totals[1] != 3 ? 2 : shape != shape_of(parallel, dir) ? 3 : with_x != 1 ? 4 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77)
            GTEST_SKIP() << "no private mount namespace here";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1, 2: a total other than 3; 3: the trees differ; 4: x not once";
    }
}

TEST(FileTreeScan, BigDirectoryInBatchesKeepsItsListingOrder)
{
    TempDir dir;
    // 7919 and 500 have no common factor, so all 500 names occur once, in the order 0, 419, 338
    // and so on. In batches of three that makes some 167 pieces to be put back in listing order.
    for (int i = 0; i < 500; ++i)
        write_file(dir / numbered("f", i * 7919 % 500), std::string(std::size_t(i % 7), 'x'));
    FileNode sequential(nullptr);
    FileNode parallel(nullptr);
    with_sharing(one_thread, [&] { scan_temp(dir, sequential); });
    with_sharing(eager_sharing, [&] { scan_temp(dir, parallel); });
    EXPECT_EQ(chain_of(&parallel).size(), 500u);
    expect_same_tree(&sequential, &parallel);
}

// While one thread moves whole files and directories in and out, the scan
// ends, and every file it kept has the one size that file ever had (named
// s<size>-<serial>).
TEST(FileTreeScan, EntriesComingAndGoingDuringTheScan)
{
    TempDir dir;
    TempDir stage;
    for (int i = 0; i < 20; ++i)
        fs::create_directories(dir / numbered("d", i) + "/inner");
    std::atomic<bool> done{false};
    // Until the join below, nothing may leave the test early: destroying a thread that was not
    // joined ends the program. The checks in between are therefore EXPECT, not ASSERT.
    std::thread churn([&] {
        std::mt19937 random(7);
        for (int serial = 0; !done.load(); ++serial) {
            const int size = int(random() % 50);
            // The serial keeps names from repeating, so a name belongs to one file with one size.
            const std::string name = numbered("s", size) + numbered("-", serial);
            const std::string where = dir / (numbered("d", int(random() % 20)) + (random() % 2 ? "/inner/" : "/"));
            if (random() % 3 == 0) {
                // A directory with a file comes in whole.
                fs::create_directory(stage / name);
                write_file(stage / name + "/" + name, std::string(std::size_t(size), 'c'));
                // The directory's name starts with "d", so the check below passes over it and
                // looks at the s file inside.
                fs::rename(stage / name, where + "dir-" + name);
            } else {
                // The file is written in stage, outside the scanned tree, and then moved in by a
                // rename. The scan can thus meet it complete or not at all, never half written.
                write_file(stage / name, std::string(std::size_t(size), 'c'));
                fs::rename(stage / name, where + name);
            }
            std::error_code ignored;
            // Clears out about a quarter of what lies there, so the tree does not grow without
            // end. The inner directories are spared, as later moves need them as targets.
            for (const auto& old : fs::directory_iterator(where, ignored))
                if (old.path().filename() != "inner" && random() % 4 == 0)
                    fs::remove_all(old.path(), ignored);
        }
    });
    int kept = 0;
    for (int round = 0; round < 30; ++round) {
        FileNode root(nullptr);
        with_sharing(round % 2 ? eager_sharing : one_thread, [&] { scan_temp(dir, root); });
        std::vector<const FileNode*> pending{&root};
        while (!pending.empty()) {
            const FileNode* directory = pending.back();
            pending.pop_back();
            for (const FileNode* node : chain_of(directory)) {
                pending.push_back(node);
                if (node->name[0] == 's') {
                    ++kept;
                    // stod stops at the first character that is no part of a number: for "s17-42"
                    // it reads "17-42" and gives 17.
                    EXPECT_EQ(node->size, std::stod(node->name + 1)) << node->path;
                }
            }
        }
    }
    // The other thread loops until it sees this, so it must be set before the join.
    done = true;
    churn.join();
    EXPECT_GT(kept, 0) << "the scans met none of the moving files";
}

TEST(FileTreeScan, ProgressCountsEveryEntryAndByte)
{
    TempDir dir;
    for (int i = 0; i < 30; ++i) {
        fs::create_directory(dir / numbered("d", i));
        for (int j = 0; j < 40; ++j)
            write_file(dir / (numbered("d", i) + numbered("/f", j)), std::string(std::size_t(j), 'p'));
    }
    with_sharing(eager_sharing, [&] {
        std::atomic<bool> done{false};
        std::uint64_t last_entries = 0;
        std::uint64_t last_bytes = 0;
        bool grew_in_order = true;
        bool folders_inside = true;
        const std::string top = dir.path().string();
        // The variables this thread writes are plain ones. The test reads them after the join,
        // which orders those reads behind the last write.
        std::thread reader([&] {
            while (!done.load()) {
                const std::uint64_t entries = scan_progress.entries.load(std::memory_order_relaxed);
                const std::uint64_t bytes = scan_progress.bytes.load(std::memory_order_relaxed);
                const std::string folder = folder_being_read();
                folders_inside = folders_inside && (folder.empty() || folder.starts_with(top));
                // Each counter is compared with its own earlier value alone. The two are loaded
                // separately, so they need not belong to the same moment.
                grew_in_order = grew_in_order && entries >= last_entries && bytes >= last_bytes;
                last_entries = entries;
                last_bytes = bytes;
            }
        });
        FileNode root(nullptr);
        const double total = scan_temp(dir, root);
        done = true;
        reader.join();
        EXPECT_TRUE(grew_in_order);
        EXPECT_TRUE(folders_inside) << "the progress named a folder outside the scan";
        // The reader may have stopped before the last entries were counted, so its last value is a
        // lower bound; the exact count is checked on the counter itself. 30 directories and 30 *
        // 40 files make 1230.
        EXPECT_LE(last_entries, 30u * 41);
        EXPECT_EQ(scan_progress.entries.load(), 30u * 41);
        EXPECT_EQ(double(scan_progress.bytes.load()), total);
        // The files of one directory have 0 to 39 bytes, 780 together, which gives 23,400 for all
        // 30.
        EXPECT_EQ(total, 30.0 * (39 * 40 / 2));
        EXPECT_EQ(folder_being_read(), "") << "no folder once the scan is over";
    });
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
    // Lowering the soft limit alone lets the process raise it again afterwards. A scan that kept a
    // listing open for each of the 300 levels would run out of descriptors on the way down.
    few.rlim_cur = 64;  // far fewer than the tree has levels
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    FileNode root(nullptr);
    const double total = scan_temp(dir, root);
    setrlimit(RLIMIT_NOFILE, &saved);
    // The 4 bytes lie in the lowest directory, so the total shows that the scan got there.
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
    // The 5 bytes of closed/inside are missing from the total, and closed itself appears without a
    // "/".
    EXPECT_EQ(scan_temp(dir, root), 2.0);
    EXPECT_EQ(shape_of(root, dir), (std::set<std::string>{"closed", "open"}));
    fs::permissions(dir / "closed", fs::perms::owner_all);
}

// A working directory whose right to be searched was taken after it was
// entered: its names can be listed but not looked at.
TEST(FileTreeScan, UnsearchableRootStillListsItsNames)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root searches every directory";
    TempDir dir;
    write_file(dir / "a", "123");
    fs::create_directory(dir / "b");
    write_file(dir / "b/c", "45");
    fs::permissions(dir.path(), fs::perms::owner_read);
    FileNode root(nullptr);
    // Looking up a size needs the right to search the directory, so a counts as 0 instead of 3 and
    // b is not entered.
    EXPECT_EQ(scan_temp(dir, root), 0.0);
    EXPECT_EQ(shape_of(root, dir), (std::set<std::string>{"a", "b"}));
    fs::permissions(dir.path(), fs::perms::owner_all);
}

TEST(FileTreeScan, MissingDirectoryGivesNothing)
{
    FileNode root(nullptr);
    set_current_dir("/nonexistent/fermeda-test");
    // Here a directory that does not exist ends in the same result as an empty one: total 0 and no
    // entries.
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
    // pthread_create takes a plain function pointer, which a lambda without captures converts to;
    // work therefore travels through the void pointer. It is passed by address, and the join keeps
    // it alive until the thread is done.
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
    // With 64 KiB of stack, 100,000 nested calls would have less than one byte each and 5,000
    // about 13, so neither can fit. The last row mixes both shapes in 40,000 nodes.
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
                // Each node is put in front of the chain, so building needs no search for its end.
                node->next = directory->child;
                directory->child = node;
            }
            // Goes down into the node added last, which is now the first of its chain; the other
            // nodes of the level stay without children.
            directory = directory->child;
        }
        // The root owns the whole tree, so deleting it has to release both the chains and the
        // levels below.
        run_on_small_stack([root] { delete root; });
    }
}

}  // namespace
