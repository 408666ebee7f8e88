// The word-file loader against a plain reading: any bytes, cut into up to
// eight small pieces loaded as one word file each, give after every load
// exactly the distinct words of the pieces so far in chain order, so words
// gather over loads and a piece's last word ends with its file. Apart from
// fuzz_word_set because every load makes a file and takes the loader's own
// tables, which costs the sanitizer time.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "property.h"
#include "word_file.h"
#include "word_reference.h"
#include "word_set.h"

using namespace word_reference;

namespace {

// A regular file without a name, opened as a word file is.
std::FILE* word_file_of(const std::string& bytes)
{
    const int fd = memfd_create("word-file", 0);
    check(fd >= 0);
    check(write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()));
    check(lseek(fd, 0, SEEK_SET) == 0);
    std::FILE* file = fdopen(fd, "rb");
    check(file != nullptr);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t pieces = data[0] % 8 + 1;
    const std::size_t piece = bytes.size() / pieces + 1;
    reset_word_set();
    std::vector<std::string> offered;
    for (std::size_t from = 0; from < bytes.size() || from == 0; from += piece) {
        const std::string part = bytes.substr(from, piece);
        check(load_word_file(word_file_of(part)));
        for (const std::string& word : tokens(part))
            offered.push_back(word);
        check_word_list(chain_order(offered));
    }
    reset_word_set();
    return 0;
}
