// Loads one word file into the word set and prints the number of distinct
// words and the process's peak resident memory. run-word-load times it as a
// whole process against a tr | sort -u pipeline on the same file.
#include "word_file.h"
#include "word_set.h"

#include <cstdio>
#include <cstring>

namespace {

// VmHWM from /proc/self/status, in kB; -1 if it cannot be read.
long peak_kilobytes()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long peak = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            std::sscanf(line + 6, "%ld", &peak);
    std::fclose(status);
    return peak;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    if (!load_word_file(file)) {
        std::fprintf(stderr, "%s: out of memory\n", argv[1]);
        return 1;
    }
    std::printf("%d distinct words, peak %ld kB\n", word_count, peak_kilobytes());
    return 0;
}
