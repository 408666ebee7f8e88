#include <gtest/gtest.h>

#include "file_dialog_request.h"

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST(FileFilter, SplitsIntoDescriptionAndPatternPairs)
{
    struct Row {
        const char* name;
        const char* filter;
        Entries entries;
    };
    const Row rows[] = {
        {"drawer-filter", "Text Files (*.Txt)|*.Txt|All Files (*.*)|*.*||",
         {{"Text Files (*.Txt)", "*.Txt"}, {"All Files (*.*)", "*.*"}}},
        {"several-patterns", "Docs|*.txt;*.doc||", {{"Docs", "*.txt;*.doc"}}},
        {"missing-final-bar", "Text|*.txt|", {{"Text", "*.txt"}}},
        {"description-without-patterns-dropped", "Text|*.txt|Odd|", {{"Text", "*.txt"}}},
        {"empty", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parse_file_filter(row.filter), row.entries);
    }
}

TEST(FileFilter, InitialNameSplitsAtTheLastSeparator)
{
    struct Row {
        const char* name;
        const char* initial;
        const char* directory;
        const char* file;
    };
    const Row rows[] = {
        {"directory-and-pattern", "/home/u/words/*.TXT", "/home/u/words", "*.TXT"},
        {"backslash-of-the-original", "/home/u\\*.TXT", "/home/u", "*.TXT"},
        {"root-keeps-its-slash", "/*.TXT", "/", "*.TXT"},
        {"doubled-separator-at-root", "/\\*.TXT", "/", "*.TXT"},
        {"name-alone", "words.txt", "", "words.txt"},
        {"empty", "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [directory, file] = split_initial_name(row.initial);
        EXPECT_EQ(directory, row.directory);
        EXPECT_EQ(file, row.file);
    }
}
