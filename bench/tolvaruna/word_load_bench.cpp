// Loads one word file into the word set, timed, and prints the speed and the
// number of distinct words. Used by run-word-load, which compares it with a
// tr | sort -u pipeline on the same file.
#include "word_file.h"
#include "word_set.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const double megabytes = double(std::filesystem::file_size(argv[1])) / 1e6;
    const auto start = std::chrono::steady_clock::now();
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    load_word_file(file);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("ours: %.1f MB in %.3f s, %.0f MB/s, %d distinct words\n", megabytes, took.count(),
                megabytes / took.count(), word_count);
    return 0;
}
