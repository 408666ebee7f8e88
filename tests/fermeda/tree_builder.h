// Builds file trees by hand, for tests that need exact chain order or sizes
// that a real directory cannot promise.
#pragma once

#include "file_tree.h"

#include <cstring>
#include <string>

// Appends a node for path with size at the end of directory's chain; its name
// is the tail of path, as the scan stores it.
inline FileNode* append_entry(FileNode* directory, const std::string& path, double size)
{
    FileNode* node = new FileNode(directory);
    node->path = path.c_str();
    const char* slash = std::strrchr(node->path.GetString(), '/');
    node->name = slash ? slash + 1 : node->path.GetString();
    node->size = size;
    FileNode** link = &directory->child;
    while (*link)
        link = &(*link)->next;
    *link = node;
    return node;
}

inline void set_current_dir(const std::string& path)
{
    current_dir = path.c_str();
}
