/*
 * Cuts strings at their separators by text search alone, without asking the file system.
 */
#include "file_dialog_request.h"

std::vector<std::pair<std::string, std::string>> parse_file_filter(const std::string& filter)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Only text closed by a bar becomes a part. "Text|*.txt||" gives "Text", "*.txt" and an empty
    // part, and that empty description ends the pairing below.
    for (std::size_t bar = filter.find('|'); bar != std::string::npos; bar = filter.find('|', start)) {
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<std::pair<std::string, std::string>> entries;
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
    // "a/b.txt" gives "a" and "b.txt"; "a/" gives "a" and an empty name.
    return {directory, initial.substr(separator + 1)};
}
