// Scans one directory the way the excerpt picker does and frees the tree,
// then prints the node count, the byte total, the times of both steps and
// the peak memory the tree took per node (peak resident size minus the
// resident size before the scan). It chooses and reads no excerpt.
#include "file_tree.h"

#include "platform/current_directory.h"

#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

long peak_resident_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Counts without allocating, so that counting adds nothing to the peak.
long count_nodes(const FileNode& root)
{
    long count = 0;
    const FileNode* node = root.child;
    while (node) {
        ++count;
        if (node->child) {
            node = node->child;
            continue;
        }
        while (node && !node->next && node != &root)
            node = node->parent;
        node = (node && node != &root) ? node->next : nullptr;
    }
    return count;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: scan_bench DIRECTORY\n");
        return 2;
    }
    GetCurrentDirectoryA(PATH_BUFFER_SIZE, current_dir);
    const long baseline_kib = peak_resident_kib();

    const auto scan_start = std::chrono::steady_clock::now();
    auto* tree_root = new FileNode(nullptr);
    const double total = scan_directory(current_dir, tree_root);
    const double scan_seconds = seconds_since(scan_start);
    const long peak_kib = peak_resident_kib();
    const long nodes = count_nodes(*tree_root);

    const auto release_start = std::chrono::steady_clock::now();
    delete tree_root;
    const double release_seconds = seconds_since(release_start);

    std::printf("nodes %ld\nbytes %.0f\nscan_seconds %.3f\nrelease_seconds %.3f\nbytes_per_node %.1f\n", nodes, total,
                scan_seconds, release_seconds, nodes ? (peak_kib - baseline_kib) * 1024.0 / double(nodes) : 0.0);
}
