/*
 * Checks how a typed name becomes the file to open, and how a wildcard pattern is made to match in
 * either case. The first test hands the lookup a list of names, so any directory content can be
 * tried without a disk; the second lets it read a real directory. Both expect the same order: the
 * name as typed, then the name with the default extension, then the extension simply added.
 */
#include <gtest/gtest.h>

#include "file_name_rules.h"
#include "temp_dir.h"

TEST(FileNameRules, DefaultExtensionOnlyCompletesANameThatDoesNotExist)
{
    struct Row {
        const char* name;
        const char* typed;
        const char* extension;
        // Bare names found in the typed name's directory, in any order.
        std::vector<std::string> directory;
        const char* chosen;
    };
    // With "words" typed and only "words.txt" and "words.TXT" present, neither has the exact
    // "Txt", so the first in byte order wins: "words.TXT", though it is listed second. The leading
    // dot of ".words" starts no extension, so that name is still completed. Wildcards and names
    // ending in a separator come back unchanged.
    const Row rows[] = {
        {"existing-name-without-extension-as-typed", "/usr/share/dict/words", "Txt", {"words", "words.txt"},
         "/usr/share/dict/words"},
        {"missing-name-opens-other-case-of-extension", "/home/u/words", "Txt", {"words.txt"}, "/home/u/words.txt"},
        {"extension-in-given-case-preferred", "/home/u/words", "Txt", {"words.TXT", "words.Txt", "words.txt"},
         "/home/u/words.Txt"},
        {"other-cases-first-in-name-order", "/home/u/words", "Txt", {"words.txt", "words.TXT"},
         "/home/u/words.TXT"},
        {"nothing-found-gets-extension", "/home/u/words", "Txt", {"other.txt"}, "/home/u/words.Txt"},
        {"name-with-extension-stays", "/home/u/words.lst", "Txt", {"words.lst.txt"}, "/home/u/words.lst"},
        {"hidden-name-is-not-an-extension", "/home/u/.words", "Txt", {".words.txt"}, "/home/u/.words.txt"},
        {"prefix-of-a-name-is-not-it", "/home/u/word", "Txt", {"words.txt"}, "/home/u/word.Txt"},
        {"no-default-extension", "/home/u/words", "", {"words.txt"}, "/home/u/words"},
        {"pattern-stays", "/home/u/*", "Txt", {"a.txt"}, "/home/u/*"},
        {"name-alone", "words", "Txt", {"WORDS.TXT"}, "WORDS.TXT"},
        {"directory-named-only", "/home/u/", "Txt", {".txt"}, "/home/u/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(file_for_typed_name(row.typed, row.extension, row.directory), row.chosen);
    }
}

TEST(FileNameRules, TypedNameIsLookedUpInItsDirectory)
{
    TempDir dir;
    write_file(dir / "words", "plain list\n");
    write_file(dir / "names.txt", "anna\n");
    EXPECT_EQ(file_for_typed_name(dir / "words", "Txt"), dir / "words");
    EXPECT_EQ(file_for_typed_name(dir / "names", "Txt"), dir / "names.txt");
    EXPECT_EQ(file_for_typed_name(dir / "absent", "Txt"), dir / "absent.Txt");
    // A directory that cannot be read counts as one without matches, so the extension is added and
    // no error is raised.
    EXPECT_EQ(file_for_typed_name(dir / "nowhere/absent", "Txt"), dir / "nowhere/absent.Txt");
}

TEST(FileNameRules, CaseBlindPatternsMatchEveryCase)
{
    struct Row {
        const char* name;
        const char* pattern;
        const char* blind;
    };
    // Each ASCII letter becomes a pair such as [Tt]. Letters already inside brackets are copied as
    // they are, since brackets do not nest; "[ab]" therefore still matches small letters only.
    const Row rows[] = {
        {"drawer-text-files", "*.Txt", "*.[Tt][Xx][Tt]"},
        {"every-name", "*", "*"},
        {"star-dot-star", "*.*", "*.*"},
        {"digits-and-question-mark-kept", "track?.mp3", "[Tt][Rr][Aa][Cc][Kk]?.[Mm][Pp]3"},
        {"bracket-expression-kept", "[ab]*.c", "[ab]*.[Cc]"},
        {"non-ascii-bytes-kept", "\xc3\xa9*.t", "\xc3\xa9*.[Tt]"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(case_blind_pattern(row.pattern), row.blind);
    }
}
