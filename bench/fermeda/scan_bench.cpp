// Scans one directory the way the excerpt picker does and frees the tree,
// then prints the node count, the byte total, the times of both steps and
// the peak memory the tree took per node (the process's own peak resident
// size, VmHWM, minus its resident size before the scan). It chooses and
// reads no excerpt. A second argument sets the number of threads.
#include "file_tree.h"


#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// A field of /proc/self/status in KiB. Unlike getrusage's ru_maxrss, VmHWM
// is this process's own: the peak of whatever started it is not carried
// over across exec.
long status_kib(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kib = 0;
    const std::size_t length = std::strlen(field);
    while (status && std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0)
            kib = std::atol(line + length);
    if (status)
        std::fclose(status);
    return kib;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: scan_bench DIRECTORY [THREADS]\n");
        return 2;
    }
    if (argc == 3)
        scan_sharing.threads = unsigned(std::atoi(argv[2]));
    read_current_dir();
    const long baseline_kib = status_kib("VmRSS:");

    const auto scan_start = std::chrono::steady_clock::now();
    auto* tree_root = new FileNode(nullptr);
    const double total = scan_directory(current_dir, tree_root);
    const double scan_seconds = seconds_since(scan_start);
    const long peak_kib = status_kib("VmHWM:");
    // The scan's own count: a walk of a million nodes would add to the time.
    const auto nodes = long(scan_progress.entries.load());

    const auto release_start = std::chrono::steady_clock::now();
    delete tree_root;
    const double release_seconds = seconds_since(release_start);

    std::printf("nodes %ld\nbytes %.0f\nscan_seconds %.6f\nrelease_seconds %.6f\nbytes_per_node %.1f\nthreads %u\n", nodes,
                total, scan_seconds, release_seconds, nodes ? (peak_kib - baseline_kib) * 1024.0 / double(nodes) : 0.0,
                scan_progress.threads.load());
}
