/*
 * Checks directory listing and entry look-up, which take Win32 names and structures but work on an
 * open directory descriptor, against real files in a temporary directory. Most tests go through
 * list(), which walks a directory, looks each name up and returns the results by name. The others
 * call the functions directly, to see what the listing gives before a look-up or how a failure
 * shows in errno. The caller opens the descriptor and closes it after the listing.
 */
#include "platform/find_file.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One entry as the look-up left it, with the two 32-bit size halves joined.
struct Entry {
    DWORD attributes;
    std::uint64_t size;
    dev_t device;
    ino_t inode;
};

// Everything one listing of directory reports, by name, each entry looked
// up; a name reported twice fails.
int listed_as_directory = 0;  // by the last list(), before any look-up

// Gives an empty map both for an empty directory and for one that cannot be opened, so a test that
// cares which must check the open itself.
std::map<std::string, Entry> list(const std::string& directory)
{
    // Reset before the open, so a failed open does not leave the count of an earlier call.
    listed_as_directory = 0;
    std::map<std::string, Entry> entries;
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return entries;
    WIN32_FIND_DATA find_data;
    HANDLE listing = FindFirstFileA(fd, &find_data);
    // FindFirstFileA already fills in the first entry, hence a do loop that asks for the next one
    // only at its end.
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            // What the listing says of a directory, the look-up confirms.
            const DWORD listed = find_data.dwFileAttributes;
            // The look-up writes into the same find_data, which is why the listed attributes were
            // saved first.
            EXPECT_TRUE(FindFileDetails(fd, find_data.cFileName, &find_data)) << find_data.cFileName;
            // The comparison is for equality, so a link to a directory, which the look-up reports
            // with the reparse bit as well, must not be listed as a plain directory.
            if (listed & FILE_ATTRIBUTE_DIRECTORY) {
                EXPECT_EQ(find_data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY) << find_data.cFileName;
            }
            listed_as_directory += listed == FILE_ATTRIBUTE_DIRECTORY;
            // The high half is widened before the shift; shifting a 32-bit value by 32 would be
            // undefined.
            const Entry entry{find_data.dwFileAttributes,
                              std::uint64_t(find_data.nFileSizeHigh) << 32 | find_data.nFileSizeLow,
                              find_data.device, find_data.inode};
            EXPECT_TRUE(entries.emplace(find_data.cFileName, entry).second) << find_data.cFileName;
        } while (FindNextFileA(listing, &find_data));
        // FindNextFileA returns false both at the end and on an error, and only errno tells them
        // apart. It is read before FindClose, which might change it.
        EXPECT_EQ(errno, 0) << "the listing ended on an error";
        EXPECT_TRUE(FindClose(listing));
    }
    close(fd);
    return entries;
}

TEST(FindFile, ReportsEveryEntryButDotAndDotDot)
{
    TempDir dir;
    write_file(dir / "three", "abc");
    write_file(dir / "empty", "");
    write_file(dir / ".hidden", "12345");
    fs::create_directory(dir / "sub");
    write_file(dir / "sub/inside", "not listed here");

    const auto entries = list(dir.path());
    // Three files and sub make four; sub/inside would be a fifth if the listing went down into
    // directories.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries.at("three").size, 3u);
    EXPECT_EQ(entries.at("three").attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(entries.at("empty").size, 0u);
    EXPECT_EQ(entries.at(".hidden").size, 5u);
    EXPECT_EQ(entries.at("sub").attributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    // The temporary directory's file system reports entry types.
    EXPECT_EQ(listed_as_directory, 1);
}

TEST(FindFile, LinksReportTheirOwnEntryOrTheDirectory)
{
    TempDir dir;
    write_file(dir / "target", "1234567");
    fs::create_directory(dir / "folder");
    fs::create_symlink("target", dir / "to-file");
    fs::create_symlink("folder", dir / "to-folder");
    fs::create_symlink("nowhere", dir / "dangling");

    const auto entries = list(dir.path());
    struct stat folder;
    ASSERT_EQ(stat((dir / "folder").c_str(), &folder), 0);
    // A link's size is 0, neither the 7 bytes of its target nor the 6 of the path it stores.
    const struct {
        const char* name;
        const char* entry;
        DWORD attributes;
        std::uint64_t size;
    } rows[] = {
        {"file-is-its-size", "target", 0, 7},
        {"link-to-file-is-empty-file", "to-file", FILE_ATTRIBUTE_REPARSE_POINT, 0},
        {"link-to-folder-is-a-directory-link", "to-folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0},
        {"dangling-link-is-empty-file", "dangling", FILE_ATTRIBUTE_REPARSE_POINT, 0},
        {"folder-is-a-directory", "folder", FILE_ATTRIBUTE_DIRECTORY, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(entries.count(row.entry), 1u);
        EXPECT_EQ(entries.at(row.entry).attributes, row.attributes);
        EXPECT_EQ(entries.at(row.entry).size, row.size);
    }
    // For a link to a directory the look-up gives the identity of the directory, so both names
    // lead to the same device and inode.
    EXPECT_EQ(entries.at("to-folder").device, folder.st_dev);
    EXPECT_EQ(entries.at("to-folder").inode, folder.st_ino);
    EXPECT_EQ(entries.at("folder").inode, folder.st_ino);
}

// The counterpart to the look-up: without FindFileDetails, to-folder carries the inode of the link
// and not of the folder.
TEST(FindFile, ListingGivesEachEntrysOwnInode)
{
    TempDir dir;
    write_file(dir / "file", "x");
    fs::create_directory(dir / "folder");
    fs::create_directory_symlink("folder", dir / "to-folder");
    std::map<std::string, ino_t> listed;
    const int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    WIN32_FIND_DATA find_data;
    HANDLE listing = FindFirstFileA(fd, &find_data);
    ASSERT_NE(listing, INVALID_HANDLE_VALUE);
    do
        listed[find_data.cFileName] = find_data.inode;
    while (FindNextFileA(listing, &find_data));
    FindClose(listing);
    close(fd);
    ASSERT_EQ(listed.size(), 3u);
    for (const auto& [name, inode] : listed) {
        struct stat own;
        // lstat does not follow links, so it gives the link's own inode to compare with.
        ASSERT_EQ(lstat((dir / name).c_str(), &own), 0);
        EXPECT_EQ(inode, own.st_ino) << name;
    }
}

// 5,000,000,000 is 1 * 4,294,967,296 + 705,032,704, which gives the high and low halves expected
// below. The file is sparse, so it takes next to no disk space.
TEST(FindFile, SplitsSizesBeyondFourGigabytes)
{
    TempDir dir;
    write_sparse_file(dir / "big", 5'000'000'000);
    const int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    WIN32_FIND_DATA find_data;
    ASSERT_TRUE(FindFileDetails(fd, "big", &find_data));
    close(fd);
    EXPECT_EQ(find_data.nFileSizeHigh, 1u);
    EXPECT_EQ(find_data.nFileSizeLow, 705'032'704u);
}

// A skipped entry makes the count too small. A repeated one would vanish in the map, so list()
// fails on it when the insertion is refused.
TEST(FindFile, ReportsEachEntryOfALargeDirectoryOnce)
{
    TempDir dir;
    for (int i = 0; i < 3000; ++i)
        write_file(dir / (std::to_string(i) + ".f"), "");
    EXPECT_EQ(list(dir.path()).size(), 3000u);
}

TEST(FindFile, EmptyDirectoryHasNoFirstEntryAndNoError)
{
    TempDir dir;
    const int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    WIN32_FIND_DATA find_data;
    // Set to an error beforehand, so that the 0 expected below proves the call cleared it. The
    // invalid handle alone cannot tell an empty directory from a failure.
    errno = EINVAL;
    EXPECT_EQ(FindFirstFileA(fd, &find_data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(errno, 0);
    close(fd);
}

TEST(FindFile, ListingAFileFailsWithItsReason)
{
    TempDir dir;
    write_file(dir / "plain", "x");
    // Opened without O_DIRECTORY, so the open succeeds and the refusal has to come from
    // FindFirstFileA.
    const int fd = open((dir / "plain").c_str(), O_RDONLY);
    WIN32_FIND_DATA find_data;
    EXPECT_EQ(FindFirstFileA(fd, &find_data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(errno, ENOTDIR);
    close(fd);
}

TEST(FindFile, GoneEntryCannotBeLookedUp)
{
    TempDir dir;
    const int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    WIN32_FIND_DATA find_data;
    // Needs only the descriptor and a name; no listing has to be open.
    EXPECT_FALSE(FindFileDetails(fd, "missing", &find_data));
    EXPECT_EQ(errno, ENOENT);
    close(fd);
}

TEST(FindFile, UnreadableDirectoryCannotBeOpenedForListing)
{
    // Root passes permission checks, so the open would succeed and the test would fail.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every directory";
    TempDir dir;
    fs::create_directory(dir / "closed");
    write_file(dir / "closed/inside", "x");
    fs::permissions(dir / "closed", fs::perms::none);
    EXPECT_TRUE(list(dir / "closed").empty());
    // The empty map above would also fit an empty directory; this shows that it is the open that
    // fails.
    EXPECT_LT(open((dir / "closed").c_str(), O_RDONLY | O_DIRECTORY), 0);
    // Given back so that the directory can be read and emptied again; without access its file
    // could not be removed.
    fs::permissions(dir / "closed", fs::perms::owner_all);
}

}  // namespace
