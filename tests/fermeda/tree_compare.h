// Compares two scanned trees, for tests of the parallel scan against the
// sequential one.
#pragma once

#include "file_tree.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// Both trees alike node for node: names, paths, sizes, order and shape.
// Paths are compared past the first expected_root and actual_root bytes,
// for two scans of one tree under two names (a mount of it).
inline void expect_same_tree(const FileNode* expected, const FileNode* actual, std::size_t expected_root = 0,
                             std::size_t actual_root = 0)
{
    std::vector<std::pair<const FileNode*, const FileNode*>> pending{{expected->child, actual->child}};
    while (!pending.empty()) {
        auto [want, got] = pending.back();
        pending.pop_back();
        for (; want && got; want = want->next, got = got->next) {
            ASSERT_STREQ(want->path.GetString() + expected_root, got->path.GetString() + actual_root);
            ASSERT_STREQ(want->name, got->name);
            ASSERT_EQ(want->size, got->size) << want->path;
            ASSERT_EQ(want->child == nullptr, got->child == nullptr) << want->path;
            pending.push_back({want->child, got->child});
        }
        ASSERT_EQ(want, nullptr) << "an entry more in the sequential tree";
        ASSERT_EQ(got, nullptr) << "an entry more in the parallel tree: " << got->path;
    }
}
