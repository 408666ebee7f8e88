// Scans a directory with the scan shared as a test asks, for tests of the
// scan's threads.
#pragma once

#include "file_tree.h"
#include "tree_builder.h"

#include <string>

// Scans dir into root with sharing in force, and restores what was before.
inline double scan_with(const std::string& dir, FileNode& root, ScanSharing sharing)
{
    const ScanSharing saved = scan_sharing;
    scan_sharing = sharing;
    set_current_dir(dir);
    const double total = scan_directory(current_dir, &root);
    scan_sharing = saved;
    return total;
}
