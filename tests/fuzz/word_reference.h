// The plain reading the word targets check against: the 70 word
// characters, the 16-bit hash's bucket, and the order of the word array
// (buckets ascending, the newest first within one).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "property.h"
#include "word_set.h"

namespace word_reference {

inline bool word_character(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("^=+-/*_'", c));
}

inline std::vector<std::string> tokens(const std::string& bytes)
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

inline unsigned bucket(const std::string& word)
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
inline std::vector<std::string> chain_order(const std::vector<std::string>& offered)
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
    for (const auto& place : places)
        list.push_back(distinct[~place.second]);
    return list;
}

inline void check_word_list(const std::vector<std::string>& expected)
{
    check(word_count == int(expected.size()));
    check(word_list != nullptr);
    for (std::size_t i = 0; i < expected.size(); ++i)
        check(word_list[i] == expected[i]);
}

}  // namespace word_reference
