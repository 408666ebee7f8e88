/*
 * Completes a typed file name with a default extension, and rewrites patterns to match either
 * case. The shorter file_for_typed_name reads the disk: it returns an existing path as typed, else
 * lists the directory and passes the names to the longer form, which decides on text alone. The
 * directory part stays as typed; only the last component can change.
 */
#include "file_name_rules.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// ASCII only, whatever the locale: names are bytes.
bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool same_ignoring_case(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// A leading dot makes a hidden name, not an extension.
bool has_extension(const std::string& name)
{
    // The search starts at 1, so ".profile" has no extension. A trailing dot counts as one:
    // "notes." is left as typed.
    return name.find('.', 1) != std::string::npos;
}

std::size_t name_start(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string file_for_typed_name(const std::string& typed, const std::string& extension,
                                const std::vector<std::string>& directory_names)
{
    const std::string name = typed.substr(name_start(typed));
    const auto listed = [&](const std::string& wanted) {
        return std::find(directory_names.begin(), directory_names.end(), wanted) != directory_names.end();
    };
    // A pattern typed into the name box filters the listing; it names no file.
    const bool pattern = name.find_first_of("*?[") != std::string::npos;
    if (name.empty() || pattern || extension.empty() || has_extension(name) || listed(name))
        return typed;
    const std::string completed = name + '.' + extension;
    if (listed(completed))
        return typed + '.' + extension;
    std::vector<std::string> other_cases;
    for (const std::string& entry : directory_names)
        if (same_ignoring_case(entry, completed))
            other_cases.push_back(entry);
    if (other_cases.empty())
        return typed + '.' + extension;
    // The smallest name in byte order is taken, so the result does not depend on the listing's
    // order. For "dir/notes" and "txt", with "Notes.txt" and "NOTES.TXT" listed, it is
    // "dir/NOTES.TXT".
    return typed.substr(0, name_start(typed)) + *std::min_element(other_cases.begin(), other_cases.end());
}

std::string file_for_typed_name(const std::string& typed, const std::string& extension)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path path(typed);
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // existing.
    if (fs::exists(fs::symlink_status(path, error)))
        return typed;
    std::vector<std::string> names;
    const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // A failure ends the loop without throwing. The names read so far are used; with none, the
    // extension is simply added.
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end; entry.increment(error))
        names.push_back(entry->path().filename().string());
    return file_for_typed_name(typed, extension, names);
}

// Each letter becomes a bracket pair, while a set already in brackets is copied unchanged: "*.txt"
// gives "*.[Tt][Xx][Tt]", and "a[bc]" gives "[Aa][bc]".
std::string case_blind_pattern(const std::string& pattern)
{
    std::string blind;
    bool in_brackets = false;
    for (const char c : pattern) {
        if (in_brackets || !is_letter(c)) {
            blind += c;
            in_brackets = in_brackets ? c != ']' : c == '[';
            continue;
        }
        blind += {'[', upper(c), lower(c), ']'};
    }
    return blind;
}
