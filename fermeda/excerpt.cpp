#include "excerpt.h"

#include <cmath>
#include <unistd.h>

#include "platform/open_regular.h"

ExcerptView* main_dlg = nullptr;

namespace {

constexpr int excerpt_limit = 511;

// Kept out of the walk so that the 512-byte buffer is not part of every
// frame of the recursion, which nests as deep as the tree.
[[gnu::noinline]] void show_file_excerpt(const FileNode* file, double remaining)
{
    // Opened through its directory, found again by the chain of names, since
    // the path may be too long to name at once. Between the scan and now the
    // entry may have become a FIFO, a device or a directory.
    const int dir_fd = open_entries_directory(file->parent);
    if (dir_fd < 0)
        return;
    const int fd = open_regular_file(file->name, dir_fd);
    close(dir_fd);
    if (fd < 0)
        return;
    const double left = file->size - remaining;
    const int byte_count = left >= excerpt_limit ? excerpt_limit : int(left);
    char buf[excerpt_limit + 1];
    int read_bytes = 0;
    const off_t offset = off_t(remaining);
    while (read_bytes < byte_count) {
        const ssize_t got = pread(fd, buf + read_bytes, std::size_t(byte_count - read_bytes), offset + read_bytes);
        if (got <= 0)
            break;
        read_bytes += int(got);
    }
    buf[read_bytes] = '\0';
    main_dlg->m_text += file->path;
    main_dlg->name_end = main_dlg->m_text.GetLength();
    main_dlg->m_text += "\r\n\r\n";
    main_dlg->m_text += buf;
    main_dlg->UpdateData(FALSE);
    close(fd);
}

}  // namespace

double start_position(LONGLONG count)
{
    // Each half is exact as a double, so the sum is the one rounding.
    const auto low = DWORD(std::uint64_t(count));
    const auto high = LONG(count >> 32);
    return (low + high * 4294967296.0) / 16.0;
}

double reduce_position(double start, double total)
{
    if (total == 0)
        return 0;
    if (start <= total)
        return start;
    // fmod is exact and ends for any start; below 2^53 it gives the same
    // double as subtracting total while total is smaller.
    const double rest = std::fmod(start, total);
    return rest == 0 ? total : rest;
}

double show_excerpt_at(const FileNode* node, double remaining)
{
    for (; node && remaining != 0; node = node->next) {
        if (node->child) {
            remaining = show_excerpt_at(node->child, remaining);
        } else if (node->size > remaining) {
            show_file_excerpt(node, remaining);
            remaining = 0;
        } else {
            remaining -= node->size;
        }
    }
    return remaining;
}
