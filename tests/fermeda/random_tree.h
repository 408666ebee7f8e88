// A random tree for tests that hold the scan against a reference: shared by
// the scan's tests and its tests under resource limits.
#pragma once

#include "temp_dir.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

// A random tree below dir: wide and deep directories, files of random sizes,
// links to directories inside and outside the tree and to files, dangling
// links, and directories that only root may read, which it returns.
inline std::vector<std::string> make_random_tree(const std::string& top, const TempDir& outside, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::string> directories{top};
    for (int i = 0; i < 120; ++i) {
        const std::string& parent = directories[random() % directories.size()];
        const std::string path = parent + "/" + (random() % 2 ? "deep" : "w") + std::to_string(i);
        switch (random() % 8) {
        case 0: case 1: case 2:
            std::filesystem::create_directory(path);
            directories.push_back(path);
            break;
        case 3:
            std::filesystem::create_symlink(directories[random() % directories.size()], path);
            break;
        case 4:
            std::filesystem::create_symlink(random() % 2 ? outside.path().string() : "/nowhere/" + std::to_string(i), path);
            break;
        default:
            write_file(path, std::string(random() % 3000, 'b'));
            break;
        }
    }
    // Deepest first: one closed directory would keep the next from closing.
    std::set<std::size_t, std::greater<>> closing;
    for (int i = 0; i < 3; ++i)
        closing.insert(1 + random() % (directories.size() - 1));
    std::vector<std::string> closed;
    for (const std::size_t index : closing) {
        std::filesystem::permissions(directories[index], std::filesystem::perms::none);
        closed.push_back(directories[index]);
    }
    return closed;
}

