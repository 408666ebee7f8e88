/*
 * Turns a filter string and an initial name into an open request, and tests file names against
 * pattern lists. make_open_file_request drives the helpers: it parses the filter into entries,
 * splits the initial name from its directory, and then either keeps the name or, if it is a
 * pattern, uses it to pick or add an entry. Both the entries and an initial pattern go through
 * filter_patterns, so they are compared in the same form.
 */
#include "file_dialog_request.h"

#include <algorithm>
#include <fnmatch.h>
#include <strings.h>

namespace {

bool is_pattern(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

bool same_patterns(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    // Both ends are given, so lists of different length are unequal. Order counts: "*.a;*.b" is
    // not the same as "*.b;*.a".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const std::string& x, const std::string& y) { return strcasecmp(x.c_str(), y.c_str()) == 0; });
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_file_filter(const std::string& filter)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Only text closed by a bar becomes a part. "Text|*.txt|" gives two parts and one entry;
    // without the last bar there is one part and no entry.
    for (std::size_t bar = filter.find('|'); bar != std::string::npos; bar = filter.find('|', start)) {
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<std::pair<std::string, std::string>> entries;
    // An empty description ends the list, which is how the closing "||" works.
    for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2)
        entries.emplace_back(parts[i], parts[i + 1]);
    return entries;
}

std::pair<std::string, std::string> split_initial_name(const std::string& initial)
{
    const std::size_t separator = initial.find_last_of("/\\");
    if (separator == std::string::npos)
        return {"", initial};
    // The root keeps its slash.
    const std::string directory = separator == 0 ? initial.substr(0, 1) : initial.substr(0, separator);
    return {directory, initial.substr(separator + 1)};
}

std::vector<std::string> filter_patterns(const std::string& patterns)
{
    std::vector<std::string> list;
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        const std::size_t first = patterns.find_first_not_of(" \t", start);
        // The search stops at the ";" itself when a piece is empty or blank, so first equals end
        // and the piece is dropped.
        if (first != std::string::npos && first < end) {
            const std::size_t last = patterns.find_last_not_of(" \t", end - 1);
            const std::string pattern = patterns.substr(first, last - first + 1);
            list.push_back(pattern == "*.*" ? "*" : pattern);
        }
        start = end + 1;
    }
    return list;
}

OpenFileRequest make_open_file_request(const std::string& filter, const std::string& initial,
                                       const std::string& working_directory)
{
    OpenFileRequest request;
    for (const auto& [description, patterns] : parse_file_filter(filter))
        request.filters.push_back({description, filter_patterns(patterns)});
    auto [directory, name] = split_initial_name(initial);
    request.directory = directory.empty() ? working_directory : directory;
    if (!is_pattern(name)) {
        request.initial_name = name;
        return request;
    }
    // An initial pattern shows its files: through the entry of the same
    // patterns, else an entry of its own in front.
    const std::vector<std::string> initial_patterns = filter_patterns(name);
    const auto same = std::find_if(request.filters.begin(), request.filters.end(), [&](const FileFilter& entry) {
        return same_patterns(entry.patterns, initial_patterns);
    });
    // The comparison ignored case, so a matching entry keeps the filter's own spelling of the
    // patterns.
    if (same == request.filters.end())
        request.filters.insert(request.filters.begin(), {name, initial_patterns});
    else
        request.selected_filter = std::size_t(same - request.filters.begin());
    return request;
}

bool name_matches(const std::string& name, const std::vector<std::string>& patterns)
{
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
        // FNM_PERIOD is not set, so "*" also matches names that start with a dot. An empty pattern
        // list matches nothing.
        return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
    });
}
