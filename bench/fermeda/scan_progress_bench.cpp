// Scans one directory as the excerpt picker does, through the framework's
// progress wait with the real renderer (offscreen), so that a scan longer
// than the threshold runs while the progress window is shown and refreshed.
// Prints the byte total and the time the scan took, to hold against
// scan_bench's. The tree is freed; no excerpt is chosen.
#include "file_tree.h"

#include "renderer_factories.h"
#include "scan_progress.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: scan_progress_bench DIRECTORY\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    RendererSession session(make_qt_renderer(1, argv, "scan_progress_bench", nullptr, DisplayServer::Named));
    read_current_dir();

    const auto start = std::chrono::steady_clock::now();
    auto* tree_root = new FileNode(nullptr);
    double total = 0;
    const auto counts = [] {
        return ScanCounts{scan_progress.entries.load(std::memory_order_relaxed),
                          scan_progress.bytes.load(std::memory_order_relaxed), folder_being_read()};
    };
    run_scan_with_progress(current_dir.GetString(), counts, [&] { total = scan_directory(current_dir, tree_root); });
    const double scan_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    delete tree_root;
    std::printf("bytes %.0f\nscan_seconds %.3f\n", total, scan_seconds);
}
