// The least a word loader does to a file: read it on all cores, split it into
// words with the loader's tokenizer and take each word's key, then look the
// key up in a table of the keys met lately. It keeps no words, compares no
// bytes and builds no set: an exact loader does all of this and more.
// run-word-load times it beside ours and cat. A word cut by the edge of a
// round counts twice.
#include "tokenizer.h"
#include "word_file.h"
#include "word_hashes.h"
#include "workers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Rounds are read into page-aligned memory: the kernel's copy is slow into a
// destination a few bytes past its source.
constexpr std::size_t page_size = 4096;
constexpr std::size_t table_places = std::size_t(1) << 16;

struct Scan {
    int fd;
    std::size_t size;
    std::size_t round_size;  // the loader's own share of a round per worker
    std::atomic<std::size_t> next{0};
    std::atomic<std::uint64_t> words{0};
    std::atomic<std::uint64_t> met_again{0};
};

std::uint64_t key_of(const char* bytes, std::size_t start, std::size_t end)
{
    const std::size_t length = end - start;
    std::uint64_t first;
    if (length <= 16 && end >= 8)
        return word_key_before(bytes + end, length, first);
    return word_key(bytes + start, length);
}

void scan_share(Scan& scan)
{
    const std::size_t round_size = scan.round_size;
    std::unique_ptr<char, decltype(&std::free)> buffer(
        static_cast<char*>(std::aligned_alloc(page_size, (round_size / page_size + 1) * page_size)), &std::free);
    std::unique_ptr<std::uint64_t[]> table(new std::uint64_t[table_places]());
    if (!buffer)
        return;
    std::uint64_t words = 0;
    std::uint64_t met_again = 0;
    for (std::size_t at; (at = scan.next.fetch_add(round_size)) < scan.size;) {
        const ssize_t got = pread(scan.fd, buffer.get(), std::min(round_size, scan.size - at), off_t(at));
        if (got <= 0)
            break;
        for_each_run(buffer.get(), 0, std::size_t(got), [&](std::size_t start, std::size_t end) {
            const std::uint64_t key = key_of(buffer.get(), start, end);
            std::uint64_t& place = table[key & (table_places - 1)];
            met_again += place == key;
            place = key;
            ++words;
        });
    }
    scan.words += words;
    scan.met_again += met_again;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const int workers = available_cores();
    Scan scan{fd, std::size_t(status.st_size), word_file_round_size() / std::size_t(workers)};
    run_workers(workers, [&scan](int) { scan_share(scan); });
    std::printf("%llu words, %llu met again by key\n", static_cast<unsigned long long>(scan.words.load()),
                static_cast<unsigned long long>(scan.met_again.load()));
    close(fd);
    return 0;
}
