// Helpers shared by the drawer's tests: the word array as the plain chained
// table builds it, a copy of the current array, and fresh word-set state.
#pragma once

#include "word_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

// The array the plain algorithm gives for words offered in this order: each
// chain newest first, chains in ascending bucket order, repeats ignored.
inline std::vector<std::string> reference_word_list(const std::vector<std::string>& offered)
{
    std::vector<std::vector<std::string>> chains(word_table_size);
    std::unordered_set<std::string> seen;
    for (const std::string& word : offered)
        if (seen.insert(word).second)
            chains[word_hash(word.c_str()) & 0xFFF].push_back(word);
    std::vector<std::string> list;
    for (const auto& chain : chains)
        list.insert(list.end(), chain.rbegin(), chain.rend());
    return list;
}

inline std::vector<std::string> current_word_list()
{
    return std::vector<std::string>(word_list, word_list + word_count);
}

// Every case starts from the set as it is at program start.
class FreshWordSet : public testing::Test {
protected:
    void SetUp() override { reset_word_set(); }
    void TearDown() override { reset_word_set(); }
};
