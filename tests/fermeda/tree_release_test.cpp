// The memory of a freed tree goes back to the system, not only to the heap,
// so that the window shown after a big scan does not keep it. Measured as
// the process's resident size, so this binary runs alone.
#include "file_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

long resident_kib()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// directories x files nodes with paths of some 100 bytes, as a scan makes.
// Every so often a block that outlives the tree is allocated among them, as
// the rest of a program allocates while a scan runs: the heap's free space
// then lies in the gaps between live blocks, which the heap keeps unless
// told to give them back.
FileNode* make_big_tree(int directories, int files, std::vector<std::unique_ptr<char[]>>& outliving)
{
    auto* root = new FileNode(nullptr);
    const std::string base = "/home/someone/a-folder-with-a-longish-name/and-another-below-it/";
    FileNode** directory_link = &root->child;
    for (int d = 0; d < directories; ++d) {
        auto* directory = new FileNode(root);
        directory->path = (base + "directory-" + std::to_string(d)).c_str();
        *directory_link = directory;
        directory_link = &directory->next;
        FileNode** file_link = &directory->child;
        for (int f = 0; f < files; ++f) {
            auto* file = new FileNode(directory);
            file->path = (base + "directory-" + std::to_string(d) + "/file-number-" + std::to_string(f)).c_str();
            file->size = f;
            if (f == files / 2)
                outliving.emplace_back(new char[100]);
            *file_link = file;
            file_link = &file->next;
        }
    }
    return root;
}

}  // namespace

TEST(TreeRelease, FreedTreeLeavesTheResidentSize)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory in quarantine";
#endif
    const long before = resident_kib();
    std::vector<std::unique_ptr<char[]>> outliving;
    outliving.reserve(300);
    FileNode* root = make_big_tree(300, 1000, outliving);
    const long built = resident_kib();
    delete root;
    const long freed = resident_kib();
    ASSERT_GT(before, 0);
    ASSERT_GT(built - before, 30 * 1024) << "the tree should take tens of megabytes";
    EXPECT_LT(freed - before, (built - before) / 5)
        << "resident KiB: " << before << " before, " << built << " built, " << freed << " freed";
}
