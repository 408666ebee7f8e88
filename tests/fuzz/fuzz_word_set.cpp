// The tokenizer and the word set against a plain reading: any bytes, split
// as a word file's contents, and the same bytes cut at NUL and offered to
// add_word as they are (bytes from 0x80 up then hash as negative numbers),
// give exactly the distinct words of the reference in chain order; a draw
// picks the word its index names. The loader has a target of its own
// (fuzz_word_file.cpp).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "draw_rules.h"
#include "property.h"
#include "word_file.h"
#include "word_reference.h"
#include "word_set.h"

using namespace word_reference;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    reset_word_set();
    std::string buffer = bytes;  // with its NUL behind the last byte
    check(split_words(buffer.data(), buffer.size()));
    check_word_list(chain_order(tokens(bytes)));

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
