// The tokenizer and the word set against a plain reading: any bytes, split
// whole, loaded as word files in up to eight small pieces (one file each,
// so that words gather over loads) and offered to add_word as they are, give
// exactly the distinct words of the reference in chain order (buckets
// ascending, newest first within one), and a draw picks the word its index
// names.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "draw_rules.h"
#include "word_file.h"
#include "word_set.h"
#include "property.h"

namespace {

bool word_character(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("^=+-/*_'", c));
}

std::vector<std::string> tokens(const std::string& bytes)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : bytes + ' ') {
        if (word_character(static_cast<unsigned char>(c))) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

unsigned bucket(const std::string& word)
{
    unsigned sum = 0;
    for (const char c : word) {
        sum = (sum + unsigned(static_cast<signed char>(c))) % 65536;
        sum = sum * 2 % 65536;
    }
    sum = (sum + sum / 256) % 65536;
    return sum % 4096;
}

// Distinct words in the order the array holds them: by bucket, and within
// one bucket the newest first.
std::vector<std::string> chain_order(const std::vector<std::string>& offered)
{
    std::set<std::string> seen;
    std::vector<std::pair<unsigned, std::size_t>> places;  // bucket, -(order of arrival)
    std::vector<std::string> distinct;
    for (const std::string& word : offered) {
        if (seen.insert(word).second) {
            places.emplace_back(bucket(word), ~distinct.size());
            distinct.push_back(word);
        }
    }
    std::sort(places.begin(), places.end());
    std::vector<std::string> list;
    for (const auto& [bucket, arrival] : places)
        list.push_back(distinct[~arrival]);
    return list;
}

void check_word_list(const std::vector<std::string>& expected)
{
    check(word_count == int(expected.size()));
    check(word_list != nullptr);
    for (std::size_t i = 0; i < expected.size(); ++i)
        check(word_list[i] == expected[i]);
}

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
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    reset_word_set();
    std::string buffer = bytes;  // with its NUL behind the last byte
    check(split_words(buffer.data(), buffer.size()));
    check_word_list(chain_order(tokens(bytes)));

    // Through the loader for inputs that start with a byte below 32 only:
    // each load takes a read buffer of a full piece, which costs the
    // sanitizer milliseconds.
    if (size > 0 && data[0] < 32) {
        reset_word_set();
        const std::size_t pieces = data[0] % 8 + 1;
        const std::size_t piece = (size + pieces - 1) / pieces;
        std::vector<std::string> offered;
        for (std::size_t from = 0; from < size; from += piece) {
            const std::string part = bytes.substr(from, piece);
            check(load_word_file(word_file_of(part)));
            for (const std::string& word : tokens(part))
                offered.push_back(word);
            check_word_list(chain_order(offered));
        }
    }

    // Any bytes but NUL make a word for add_word; bytes from 0x80 up hash as
    // negative numbers.
    reset_word_set();
    std::vector<std::string> offered;
    std::string word;
    for (const char c : bytes + '\0') {
        if (c != '\0') {
            word += c;
            continue;
        }
        if (!word.empty()) {
            check(add_word(word.c_str()));
            offered.push_back(word);
        }
        word.clear();
    }
    build_word_list();
    const std::vector<std::string> expected = chain_order(offered);
    check_word_list(expected);

    LONGLONG count = 0;
    if (size > 0)
        std::memcpy(&count, data, std::min(size, sizeof count));
    CString text;
    UINT result = 7;
    draw_mode = 1;
    draw_press(count, text, 10, result);
    draw_mode = 0;
    if (expected.empty()) {
        check(text.IsEmpty() && result == 7);
    } else {
        const std::string drawn = expected[std::uint32_t(count) % expected.size()];
        check(text == (drawn + " ").c_str() && result == 1);
    }
    reset_word_set();
    return 0;
}
