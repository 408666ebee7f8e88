/*
 * Checks how a counter value becomes an excerpt of one file in a scanned tree. The value passes
 * through start_position and reduce_position to give a byte position in the whole tree, and
 * show_excerpt_at walks the FileNode tree to the file holding that byte, puts its path, a blank
 * line and the bytes into the view's m_text, then refreshes the view. The tests build the tree by
 * hand with append_entry, so the sizes it states are independent of the files on disk. Output is
 * seen only through main_dlg, which the fixture points at a fake view, and each fixture test calls
 * set_current_dir before it shows anything.
 */
#include "excerpt.h"

#include "temp_dir.h"
#include "tree_builder.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Stands in for the main dialog: records each refresh and the text it showed.
class FakeView : public ExcerptView {
public:
    BOOL UpdateData(BOOL bSaveAndValidate) override
    {
        refreshes.push_back(bSaveAndValidate);
        // Copied at the moment of the refresh, so a test can tell text set before it from text set
        // after it.
        shown = std::string(m_text.GetString(), std::size_t(m_text.GetLength()));
        return TRUE;
    }
    std::vector<BOOL> refreshes;
    std::string shown;
};

// Points main_dlg at a fresh fake view for one test.
class Excerpt : public testing::Test {
protected:
    void SetUp() override { main_dlg = &view; }
    // The view is a member of the fixture and dies with it, so the global pointer must not outlast
    // the test.
    void TearDown() override { main_dlg = nullptr; }
    // Built from pointer and length, so a zero byte inside the text would show up in a comparison
    // instead of cutting it short.
    std::string text() const { return std::string(view.m_text.GetString(), std::size_t(view.m_text.GetLength())); }
    FakeView view;
};

std::string hundred_bytes()
{
    std::string data;
    // The byte at offset n has the value n + 1, so an excerpt read from a wrong offset cannot
    // match.
    for (int i = 1; i <= 100; ++i)
        data += char(i);  // no zero byte; holds "\n" and "\r"
    return data;
}

TEST(StartPosition, IsTheCounterOverSixteen)
{
    const struct {
        const char* name;
        LONGLONG count;
        // Each expected value is exact in a double, so plain equality is enough: 0x80000000 is
        // 2,147,483,648, and a sixteenth of it is 134,217,728. The largest count rounds up to 2^63
        // as a double, which gives 2^59.
        double start;
    } rows[] = {
        {"whole-ticks", 160, 10.0},
        {"keeps-sixteenths", 1'608, 100.5},
        {"zero", 0, 0.0},
        {"low-half-is-unsigned", 0x8000'0000LL, 134'217'728.0},
        {"high-half-is-signed", -16, -1.0},
        {"high-half-counts-whole", 0x1'0000'0010LL, 268'435'457.0},
        {"rounds-to-nearest-double", (1LL << 62) + 1, double(1LL << 58)},
        {"largest-count", LLONG_MAX, 576'460'752'303'423'488.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(start_position(row.count), row.start);
    }
}

TEST(ReducePosition, BringsTheStartIntoTheTotal)
{
    const struct {
        const char* name;
        double start;
        double total;
        // The result lies above zero up to and including the total: 17.5 in a total of 8 leaves
        // 1.5, but 16 leaves 8, not 0. Only a start or total of zero gives zero here.
        double reduced;
    } rows[] = {
        {"smaller-start-unchanged", 10.0, 100.0, 10.0},
        {"start-equal-to-total-unchanged", 8.0, 8.0, 8.0},
        {"remainder-keeps-fraction", 100.5, 100.0, 0.5},
        {"exact-multiple-gives-total-not-zero", 16.0, 8.0, 8.0},
        {"remainder-after-two-totals", 17.5, 8.0, 1.5},
        {"many-totals-in-the-start", 1'000'000.25, 7.0, 1.25},
        {"huge-start-small-total", 576'460'752'303'423'488.0, 3.0, 2.0},
        {"total-zero-shows-nothing", 12.5, 0.0, 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(reduce_position(row.start, row.total), row.reduced);
    }
}

TEST_F(Excerpt, CounterToTextForASingleFile)
{
    TempDir dir;
    set_current_dir(dir.path());
    const std::string path = dir / "data";
    write_file(path, hundred_bytes());
    const struct {
        const char* name;
        LONGLONG count;
        // 1,608 / 16 is 100.5, which a total of 100 reduces to 0.5. Reading starts at byte 0, and
        // of the 99.5 bytes left only the 99 whole ones are shown.
        std::string bytes;
    } rows[] = {
        {"position-10-reads-90-bytes", 160, hundred_bytes().substr(10)},
        {"fraction-stops-one-byte-short", 1'608, hundred_bytes().substr(0, 99)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The view is shared by the rows of a test, so the text of the row before must go first.
        view.m_text.Empty();
        FileNode root(nullptr);
        append_entry(&root, path, 100);
        EXPECT_EQ(show_excerpt_at(&root, reduce_position(start_position(row.count), 100)), 0.0);
        EXPECT_EQ(text(), path + "\r\n\r\n" + row.bytes);
        EXPECT_EQ(view.name_end, int(path.size()));  // the path heads the text
    }
}

TEST_F(Excerpt, WalkChoosesTheFileHoldingTheByte)
{
    TempDir dir;
    set_current_dir(dir.path());
    fs::create_directory(dir / "A");
    write_file(dir / "A/x", "abcde");
    write_file(dir / "y", "fgh");
    const struct {
        const char* name;
        double position;
        std::string text;
        // File x covers positions 0 to 5 and y covers 5 to 8. Position 6 is therefore offset 1 in
        // y, and 4.9375 falls in x with less than one byte left, so only the path appears.
        // Positions on a boundary (0, 5 and 8) choose no file. What lies past the total is
        // returned: 9.5 - 8 = 1.5.
        double returned;
    } rows[] = {
        {"inside-first-file-in-directory", 1.0, dir / "A/x" + "\r\n\r\nbcde", 0},
        {"inside-last-byte-reads-nothing", 4.9375, dir / "A/x" + "\r\n\r\n", 0},
        {"end-of-directory-shows-nothing", 5.0, "", 0},
        {"file-after-the-directory", 6.0, dir / "y" + "\r\n\r\ngh", 0},
        {"fraction-in-last-file", 7.5, dir / "y" + "\r\n\r\n", 0},
        {"position-equal-to-total-shows-nothing", 8.0, "", 0},
        {"position-zero-shows-nothing", 0.0, "", 0},
        {"beyond-the-total-is-left-over", 9.5, "", 1.5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        view.m_text.Empty();
        view.refreshes.clear();
        FileNode root(nullptr);
        FileNode* a = append_entry(&root, dir / "A", 0);
        append_entry(a, dir / "A/x", 5);
        append_entry(&root, dir / "y", 3);
        EXPECT_EQ(show_excerpt_at(&root, row.position), row.returned);
        EXPECT_EQ(text(), row.text);
        if (row.text.empty()) {
            EXPECT_TRUE(view.refreshes.empty());
        } else {
            // Exactly one refresh, with FALSE, the direction that moves the member's value to the
            // control.
            EXPECT_EQ(view.refreshes, std::vector<BOOL>{FALSE});
            EXPECT_EQ(view.shown, row.text) << "the refresh comes after the text";
        }
    }
}

TEST_F(Excerpt, ReadsAtMost511Bytes)
{
    TempDir dir;
    std::string data;
    for (int i = 0; i < 2000; ++i)
        data += char('a' + i % 26);
    set_current_dir(dir.path());
    write_file(dir / "long", data);
    const struct {
        const char* name;
        double position;
        std::size_t offset;
        // The count is the whole bytes left, capped at 511: from 1489.5 there are 510.5 left, so
        // 510 are read, starting at offset 1489.
        std::size_t count;
    } rows[] = {
        {"far-from-end-reads-511", 10, 10, 511},
        {"exactly-511-left-reads-511", 1489, 1489, 511},
        {"510-and-a-half-left-reads-510", 1489.5, 1489, 510},
        {"few-left-reads-to-end", 1990, 1990, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        view.m_text.Empty();
        FileNode root(nullptr);
        append_entry(&root, dir / "long", 2000);
        show_excerpt_at(&root, row.position);
        EXPECT_EQ(text(), dir / "long" + "\r\n\r\n" + data.substr(row.offset, row.count));
    }
}

TEST_F(Excerpt, ZeroByteEndsTheShownBytes)
{
    TempDir dir;
    set_current_dir(dir.path());
    write_file(dir / "z", std::string("12345678901234567890") + '\0' + "after the zero");
    FileNode root(nullptr);
    append_entry(&root, dir / "z", 35);
    // Position 0 would show nothing, so 0.5 is used to start at the first byte. The 34 whole bytes
    // left reach past the zero at offset 20.
    show_excerpt_at(&root, 0.5);
    EXPECT_EQ(text(), dir / "z" + "\r\n\r\n" + "12345678901234567890");
}

TEST_F(Excerpt, BytesAreAppendedUnchanged)
{
    TempDir dir;
    const std::string data = "line\r\nnext\n\xE9\xFF\x80 end";
    set_current_dir(dir.path());
    // The extra first byte lets position 1 show the data from its very start.
    write_file(dir / "raw", "-" + data);
    FileNode root(nullptr);
    append_entry(&root, dir / "raw", double(data.size() + 1));
    show_excerpt_at(&root, 1);
    EXPECT_EQ(text(), dir / "raw" + "\r\n\r\n" + data);
}

TEST_F(Excerpt, EmptyEntriesDoNotMoveThePosition)
{
    TempDir dir;
    set_current_dir(dir.path());
    write_file(dir / "empty", "");
    fs::create_directory(dir / "hollow");
    write_file(dir / "later", "0123456789");
    FileNode root(nullptr);
    append_entry(&root, dir / "empty", 0);
    append_entry(&root, dir / "hollow", 0);
    append_entry(&root, dir / "later", 10);
    // Still offset 3 in the last file, because the two entries before it take up no bytes.
    show_excerpt_at(&root, 3);
    EXPECT_EQ(text(), dir / "later" + "\r\n\r\n" + "3456789");
}

TEST_F(Excerpt, ChosenPathThatIsNoLongerARegularFileShowsNothing)
{
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_directory(dir / "now-a-directory");
    const struct {
        const char* name;
        std::string directory;
        std::string entry;
    } rows[] = {
        {"deleted-since-the-scan", dir.path(), "gone"},
        {"fifo-does-not-block", dir.path(), "fifo"},
        {"directory-is-not-read", dir.path(), "now-a-directory"},
        {"device-is-not-read", "/dev", "zero"},
        {"directory-of-the-file-gone", dir / "missing", "data"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        view.refreshes.clear();
        set_current_dir(row.directory);
        FileNode root(nullptr);
        // The tree claims 100 bytes whatever is on disk, so position 10 always chooses this entry.
        // A plain open of the fifo for reading would wait for a writer and hang the test.
        append_entry(&root, row.directory + "/" + row.entry, 100);
        EXPECT_EQ(show_excerpt_at(&root, 10), 0.0);
        EXPECT_EQ(text(), "");
        EXPECT_TRUE(view.refreshes.empty());
    }
}

TEST_F(Excerpt, OpensOnlyTheChosenFile)
{
    TempDir dir;
    set_current_dir(dir.path());
    const char* names[] = {"before", "chosen", "after"};
    FileNode root(nullptr);
    for (const char* name : names) {
        write_file(dir / name, "0123456789");
        append_entry(&root, dir / name, 10);
    }
    // Non-blocking, so the read loop below ends once the queued events are used up. The watch
    // starts after the files are written, which keeps those opens out of the record.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_OPEN), 0);
    // Position 12 is offset 2 in the second file, as the first covers 0 to 10.
    show_excerpt_at(&root, 12);

    std::vector<std::string> opened;
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
        for (char* at = events; at < events + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Events about the watched directory itself carry no name.
            if (event->len > 0)
                opened.push_back(event->name);
            // Records vary in size: len counts the name with its padding.
            at += sizeof(inotify_event) + event->len;
        }
    close(watch);
    EXPECT_EQ(opened, std::vector<std::string>{"chosen"});
    EXPECT_EQ(text(), dir / "chosen" + "\r\n\r\n" + "23456789");
}

// The file is found again through the directories above it, so neither the
// length of its path nor a link on the way keeps it from being read.
TEST_F(Excerpt, FileBeyondAnyPathLimitIsReadThroughItsDirectories)
{
    TempDir dir;
    set_current_dir(dir.path());
    const std::string level(200, 'L');
    fs::create_directory(dir / "real");
    fs::create_symlink("real", dir / "via-link");
    int fd = open((dir / "real").c_str(), O_RDONLY | O_DIRECTORY);
    FileNode root(nullptr);
    // The tree names the chain through the link, while the directories are made below the real
    // one.
    FileNode* directory = append_entry(&root, dir / "via-link", 0);
    std::string path = dir / "via-link";
    while (path.size() < 30'500) {
        ASSERT_EQ(mkdirat(fd, level.c_str(), 0755), 0);
        const int below = openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = below;
        // Each level adds 201 characters, so the path ends far beyond the 4,096 that Linux takes
        // in one call. That is why the levels are made relative to an open directory.
        path += "/" + level;
        directory = append_entry(directory, path, 0);
    }
    const int file = openat(fd, "deep", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(write(file, "0123456789", 10), 10);
    close(file);
    close(fd);
    append_entry(directory, path + "/deep", 10);

    show_excerpt_at(&root, 4);
    EXPECT_EQ(text(), path + "/deep" + "\r\n\r\n" + "456789");
    // The chain is too deep for the temporary directory's own removal.
    std::function<void(int, const char*)> remove_below = [&](int parent, const char* name) {
        const int below = openat(parent, name, O_RDONLY | O_DIRECTORY);
        if (below < 0)
            return;
        // Only the bottom level holds this file; on the others the call fails without effect.
        unlinkat(below, "deep", 0);
        remove_below(below, level.c_str());
        close(below);
        // Works only on an empty directory, so the levels below must be gone first.
        unlinkat(parent, name, AT_REMOVEDIR);
    };
    const int real = open((dir / "real").c_str(), O_RDONLY | O_DIRECTORY);
    remove_below(real, level.c_str());
    close(real);
}

}  // namespace
