/*
 * Checks the text handling behind a file-open request, with plain strings and no window or disk. A
 * filter string is split into entries, an initial name into directory and file, and a pattern list
 * into single patterns. The request is built from a filter string and an initial name, which
 * decides the directory, the selected entry and any preselected name. Matching a file name against
 * patterns is tested by itself.
 */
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
    // Fields are read two at a time. In "Text|*.txt|Odd|" the last one has no partner and is
    // dropped, rather than listed as an entry that matches nothing. The closing bar may be missing
    // without losing the pair before it.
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

TEST(FileFilter, PatternsListWithStarDotStarForEveryName)
{
    struct Row {
        const char* name;
        const char* patterns;
        std::vector<std::string> list;
    };
    // "*.*" turns into "*", because as a plain wildcard it would miss names without a dot. Blanks
    // around a pattern are trimmed, and the empty piece after a final semicolon is dropped.
    const Row rows[] = {
        {"drawer-text-files", "*.Txt", {"*.Txt"}},
        {"star-dot-star-is-every-name", "*.*", {"*"}},
        {"several-with-blanks", " *.txt ; *.*;", {"*.txt", "*"}},
        {"empty", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(filter_patterns(row.patterns), row.list);
    }
}

TEST(FileFilter, RequestSelectsTheEntryOfTheInitialPattern)
{
    struct Row {
        const char* name;
        const char* initial;
        std::vector<std::string> descriptions;
        // Index into the request's own list, counted after an entry has been put in front.
        std::size_t selected;
        const char* directory;
        const char* initial_name;
    };
    const char* drawer = "Text Files (*.Txt)|*.Txt|All Files (*.*)|*.*||";
    // A wildcard in the initial name picks a filter and leaves initial_name empty; a plain name is
    // kept there and the first filter stays selected. "*.TXT" finds "*.Txt" because case is
    // ignored, so 0. "*.doc" matches no entry, so it becomes a new entry 0 and the drawer's two
    // move to 1 and 2.
    const Row rows[] = {
        {"txt-pattern-selects-text-files-whatever-its-case", "/w/*.TXT", {"Text Files (*.Txt)", "All Files (*.*)"}, 0,
         "/w", ""},
        {"star-dot-star-selects-all-files", "/w/*.*", {"Text Files (*.Txt)", "All Files (*.*)"}, 1, "/w", ""},
        {"other-pattern-gets-an-entry-in-front", "/w/*.doc", {"*.doc", "Text Files (*.Txt)", "All Files (*.*)"}, 0,
         "/w", ""},
        {"plain-name-is-preselected", "/w/words.txt", {"Text Files (*.Txt)", "All Files (*.*)"}, 0, "/w",
         "words.txt"},
        {"name-alone-opens-in-the-working-directory", "words.txt", {"Text Files (*.Txt)", "All Files (*.*)"}, 0,
         "/cwd", "words.txt"},
        {"root-with-doubled-separator", "/\\*.TXT", {"Text Files (*.Txt)", "All Files (*.*)"}, 0, "/", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The last argument is the directory used when the initial name has none.
        const OpenFileRequest request = make_open_file_request(drawer, row.initial, "/cwd");
        std::vector<std::string> descriptions;
        for (const FileFilter& filter : request.filters)
            descriptions.push_back(filter.description);
        EXPECT_EQ(descriptions, row.descriptions);
        EXPECT_EQ(request.selected_filter, row.selected);
        EXPECT_EQ(request.directory, row.directory);
        EXPECT_EQ(request.initial_name, row.initial_name);
    }
}

TEST(FileFilter, NamesMatchWithoutRegardToCase)
{
    struct Row {
        const char* name;
        const char* file;
        std::vector<std::string> patterns;
        bool matches;
    };
    // "noext" matches "*", the form filter_patterns gives to "*.*". One matching pattern is
    // enough, and an empty list matches nothing rather than everything.
    const Row rows[] = {
        {"same-case", "words.txt", {"*.txt"}, true},
        {"other-case", "WORDS.TXT", {"*.Txt"}, true},
        {"other-extension", "notes.doc", {"*.Txt"}, false},
        {"star-matches-without-dot", "noext", {"*"}, true},
        {"any-of-several", "notes.doc", {"*.txt", "*.doc"}, true},
        {"no-patterns-no-match", "words.txt", {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(name_matches(row.file, row.patterns), row.matches);
    }
}
