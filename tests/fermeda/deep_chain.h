// Chains of directories deeper than a path can name at once, made and
// removed relative to open directories.
#pragma once

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Builds a chain of directories named level_name below dir until the paths
// reach length, each level holding a 1-byte file f; returns the number of
// levels. The chain is made relative to open directories, since the deepest
// paths cannot be named whole.
inline int make_deep_chain(const TempDir& dir, const std::string& level_name, std::size_t length)
{
    int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    std::size_t reached = dir.path().string().size();
    int levels = 0;
    while (reached < length) {
        EXPECT_EQ(mkdirat(fd, level_name.c_str(), 0755), 0);
        const int next = openat(fd, level_name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        reached += 1 + level_name.size();
        ++levels;
        const int file = openat(fd, "f", O_WRONLY | O_CREAT, 0644);
        EXPECT_EQ(write(file, "1", 1), 1);
        close(file);
    }
    close(fd);
    return levels;
}

// Removes such a chain from the bottom up, again relative to open directories.
inline void remove_chain(int parent_fd, const std::string& level_name)
{
    const int fd = openat(parent_fd, level_name.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    unlinkat(fd, "f", 0);
    remove_chain(fd, level_name);
    close(fd);
    unlinkat(parent_fd, level_name.c_str(), AT_REMOVEDIR);
}
