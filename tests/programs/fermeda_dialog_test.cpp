// fermeda's main dialog and start routine in real windows, headless, on
// either renderer: what the window shows when it opens in a fixture
// directory, and how it closes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory_resource>
#include <new>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "about_entry_check.h"
#include "dialog_driver.h"
#include "fermeda.h"
#include "fermeda_resources.h"
#include "fermedadlg.h"
#include "temp_dir.h"
#include "working_directory.h"

using dialog_driver::Key;
using dialog_driver::ModalWindow;
using dialog_driver::on_next_modal;

namespace {

// Lines of equal length with distinct numbers: any 40 bytes of it occur once,
// so an excerpt's offset is known from its bytes.
std::string numbered_lines(int count)
{
    std::string text;
    char line[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "excerpt fixture line %07d\n", i);
        text += line;
    }
    return text;
}

// The box's text for a field: lines joined by "\n" instead of "\r\n".
std::string as_shown(const std::string& field)
{
    std::string shown;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\r' && i + 1 < field.size() && field[i + 1] == '\n')
            continue;
        shown += field[i];
    }
    return shown;
}

class FermedaDialog : public ::testing::Test {
protected:
    void SetUp() override { AfxSetResourceHandle(&fermeda_resources); }
    void TearDown() override
    {
        main_dlg = nullptr;
        EXPECT_EQ(dialog_driver::pending_scripts(), 0);
    }

    TempDir dir;
};

// Opens a dialog in the working directory, closes it with Escape and checks
// that its box and its field are both empty.
void expect_opens_empty()
{
    CFermedaDlg dlg;
    main_dlg = &dlg;
    std::string shown = "unread";
    on_next_modal([&](ModalWindow& w) {
        shown = w.text(IDC_EXCERPT);
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(shown, "");
    EXPECT_TRUE(dlg.m_text.IsEmpty());
}

TEST_F(FermedaDialog, StartRoutineOpensShowingPathEmptyLineAndExcerpt)
{
    // Nearly every byte in one file, so a position on a file boundary (which
    // shows nothing) is a chance of about one in 10^7.
    const std::string big = numbered_lines(20000);
    std::filesystem::create_directory(dir / "sub");
    write_file(dir / "big.txt", big);
    write_file(dir / "sub/small.txt", "small\n");
    WorkingDirectory cwd(dir.path());
    // As the working directory reports it.
    const std::string root = std::filesystem::canonical(dir.path()).string();

    std::string caption, shown;
    int focused = 0;
    on_next_modal([&](ModalWindow& w) {
        caption = w.caption();
        shown = w.text(IDC_EXCERPT);
        focused = w.focused_id();
        w.key(Key::Escape);
    });
    EXPECT_EQ(theApp.InitInstance(), FALSE);

    ASSERT_NE(main_dlg, nullptr);
    auto* dlg = static_cast<CFermedaDlg*>(main_dlg);
    EXPECT_EQ(theApp.m_pMainWnd, dlg);
    const std::string text(dlg->m_text.GetString(), std::size_t(dlg->m_text.GetLength()));
    EXPECT_EQ(caption, "Fermeda");
    EXPECT_EQ(focused, IDOK);
    EXPECT_EQ(shown, as_shown(text));

    const std::size_t break_at = text.find("\r\n\r\n");
    ASSERT_NE(break_at, std::string::npos) << "no empty line after the path: " << text;
    const std::string path = text.substr(0, break_at);
    const std::string excerpt = text.substr(break_at + 4);
    ASSERT_TRUE(path == root + "/big.txt" || path == root + "/sub/small.txt") << path;
    const std::string content = path == root + "/big.txt" ? big : std::string("small\n");
    ASSERT_FALSE(excerpt.empty());
    // The excerpt runs from its position for 511 bytes, or to the end of the
    // file (one byte short when the position lies inside the last byte).
    const std::size_t offset = excerpt.size() == 511 ? content.find(excerpt) : content.rfind(excerpt);
    ASSERT_NE(offset, std::string::npos) << "not bytes of " << path << ": " << excerpt;
    if (excerpt.size() < 511) {
        EXPECT_LE(content.size() - offset - excerpt.size(), 1u) << "short excerpt before the end at " << offset;
    }

    delete dlg;
}

TEST_F(FermedaDialog, APathHoldingLineBreaksShowsOnOneLineBeforeTheEmptyLine)
{
    // A name made to look like a path, an empty line and an excerpt.
    const std::string name = "real.txt\n\nFAKE EXCERPT START";
    write_file(dir / name, numbered_lines(4000));
    WorkingDirectory cwd(dir.path());
    const std::string path = std::filesystem::canonical(dir.path()).string() + "/" + name;

    std::string shown;
    on_next_modal([&](ModalWindow& w) {
        shown = w.text(IDC_EXCERPT);
        w.key(Key::Escape);
    });
    EXPECT_EQ(theApp.InitInstance(), FALSE);
    auto* dlg = static_cast<CFermedaDlg*>(main_dlg);
    const std::string text(dlg->m_text.GetString(), std::size_t(dlg->m_text.GetLength()));
    // The field holds the path's own bytes; the box shows its breaks as
    // symbols, so the first line break is the one after the path.
    EXPECT_EQ(text.substr(0, path.size() + 4), path + "\r\n\r\n");
    const std::string shown_path = path.substr(0, path.size() - name.size()) + "real.txt\u240A\u240AFAKE EXCERPT START";
    EXPECT_EQ(shown.substr(0, shown_path.size() + 2), shown_path + "\n\n");
    delete dlg;
}

TEST_F(FermedaDialog, OpensEmptyWhenThereIsNothingToShow)
{
    struct Row {
        const char* name;
        void (*make)(const TempDir& dir);
    };
    const Row rows[] = {
        {"empty-directory", [](const TempDir&) {}},
        {"only-empty-files-and-directories",
         [](const TempDir& dir) {
             write_file(dir / "empty.txt", "");
             std::filesystem::create_directory(dir / "nothing");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir fixture;
        row.make(fixture);
        WorkingDirectory cwd(fixture.path());
        expect_opens_empty();
    }
}

// Root reads every file; CTest runs this once more as an unprivileged user.
TEST_F(FermedaDialog, OpensEmptyWhenTheChosenFileDoesNotOpen)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root opens unreadable files";
    write_file(dir / "locked.txt", numbered_lines(100));
    std::filesystem::permissions(dir / "locked.txt", std::filesystem::perms::none);
    WorkingDirectory cwd(dir.path());
    expect_opens_empty();
}

// Refuses every allocation: as the default memory resource, it is where the
// scan's arenas take their memory from. The windows' font lookups take from
// it too, until a first dialog and message box have loaded their fonts.
class NoMemory : public std::pmr::memory_resource {
    void* do_allocate(std::size_t, std::size_t) override { throw std::bad_alloc(); }
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

// Opens the dialog on an empty folder and a message box once, so that what
// the window system loads on first use (fonts, descriptors) is in place
// before a test takes memory or descriptors away.
void open_windows_once()
{
    TempDir empty;
    WorkingDirectory cwd(empty.path());
    expect_opens_empty();
    on_next_modal([](ModalWindow& box) { box.press_ok(); });
    AfxMessageBox("fonts loaded");
}

// Runs the dialog where it can show no excerpt, and returns the message it
// showed instead ("none shown" if none) and, after it, the box's text.
std::pair<std::string, std::string> message_instead_of_excerpt()
{
    CFermedaDlg dlg;
    main_dlg = &dlg;
    std::string message = "none shown";
    std::string shown = "unread";
    on_next_modal([&](ModalWindow& box) {
        message = box.message();
        on_next_modal([&](ModalWindow& w) {
            shown = w.text(IDC_EXCERPT);
            w.key(Key::Escape);
        });
        box.press_ok();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(dlg.m_text.IsEmpty());
    return {message, shown};
}

TEST_F(FermedaDialog, ScanOutOfMemoryShowsTheMessageInsteadOfAnExcerpt)
{
    open_windows_once();
    write_file(dir / "big.txt", numbered_lines(1000));
    WorkingDirectory cwd(dir.path());
    NoMemory no_memory;
    std::pmr::memory_resource* const saved = std::pmr::set_default_resource(&no_memory);
    const auto [message, shown] = message_instead_of_excerpt();
    std::pmr::set_default_resource(saved);
    EXPECT_EQ(message, scan_out_of_memory_message);
    EXPECT_EQ(shown, "");
}

TEST_F(FermedaDialog, EnterInTheBoxAddsALineAndTheEditChangesNothing)
{
    write_file(dir / "words.txt", numbered_lines(1000));
    WorkingDirectory cwd(dir.path());
    CFermedaDlg dlg;
    main_dlg = &dlg;
    std::string shown;
    on_next_modal([&](ModalWindow& w) {
        w.type_text(IDC_EXCERPT, "edited\nby hand");
        shown = w.text(IDC_EXCERPT);
        w.key(Key::Escape);
    });
    const CString before_run = dlg.m_text;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(shown, "edited\nby hand");
    // The walk filled the field while the dialog initialised; the edit never
    // reached it.
    EXPECT_TRUE(before_run.IsEmpty());
    const std::string path = std::filesystem::canonical(dir / "words.txt").string();
    EXPECT_EQ(std::string(dlg.m_text.GetString()).rfind(path + "\r\n\r\n", 0), 0u) << dlg.m_text.GetString();
}

TEST_F(FermedaDialog, EnterOnOkEscapeAndCloseBoxEndTheDialog)
{
    struct Row {
        const char* name;
        void (*close)(ModalWindow& w);
        INT_PTR result;
    };
    const Row rows[] = {
        {"enter-on-the-focused-ok-button", [](ModalWindow& w) { w.key(Key::Enter); }, IDOK},
        {"escape", [](ModalWindow& w) { w.key(Key::Escape); }, IDCANCEL},
        {"close-box", [](ModalWindow& w) { w.close_box(); }, IDCANCEL},
    };
    WorkingDirectory cwd(dir.path());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CFermedaDlg dlg;
        main_dlg = &dlg;
        on_next_modal([&](ModalWindow& w) { row.close(w); });
        EXPECT_EQ(dlg.DoModal(), row.result);
    }
}

TEST_F(FermedaDialog, SystemMenuOpensTheAboutBox)
{
    WorkingDirectory cwd(dir.path());
    CFermedaDlg dlg;
    main_dlg = &dlg;
    expect_about_entry_opens_about_box(dlg, "&About Fermeda...", "About Fermeda");
}

TEST_F(FermedaDialog, TooFewFileDescriptorsShowTheMessageInsteadOfAnExcerpt)
{
    open_windows_once();
    write_file(dir / "big.txt", numbered_lines(1000));
    WorkingDirectory cwd(dir.path());
    const auto open_now = std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator());
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    // A few more than are open: fewer than the scan needs at once.
    rlimit few = saved;
    few.rlim_cur = rlim_t(open_now + 3);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    const auto [message, shown] = message_instead_of_excerpt();
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(message, scan_out_of_descriptors_message);
    EXPECT_EQ(shown, "");
}

TEST_F(FermedaDialog, RemovedWorkingDirectoryShowsTheMessageInsteadOfAnEmptyBox)
{
    std::filesystem::create_directory(dir / "gone");
    WorkingDirectory cwd(dir / "gone");
    std::filesystem::remove(dir / "gone");
    const auto [message, shown] = message_instead_of_excerpt();
    EXPECT_EQ(message, working_directory_missing_message);
    EXPECT_EQ(shown, "");
}

TEST_F(FermedaDialog, WorkingDirectoryOfFiveThousandBytesShowsTheFullPathAndTheBytes)
{
    // Entered one name at a time: the whole path is too long to name at once.
    const int back = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(back, 0);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    const std::string name(200, 'n');
    std::string path = dir.path().string();
    while (path.size() < 5000) {
        ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
        ASSERT_EQ(chdir(name.c_str()), 0);
        path += "/" + name;
    }
    const std::string text = numbered_lines(1000);
    std::FILE* file = std::fopen("deep.txt", "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);

    CFermedaDlg dlg;
    main_dlg = &dlg;
    std::string shown;
    on_next_modal([&](ModalWindow& w) {
        shown = w.text(IDC_EXCERPT);
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    const std::string head = path + "/deep.txt\n\n";
    ASSERT_EQ(shown.substr(0, head.size()), head);
    const std::string excerpt = shown.substr(head.size());
    EXPECT_FALSE(excerpt.empty());
    EXPECT_NE(text.find(excerpt), std::string::npos) << "the excerpt is the file's bytes";

    // Taken down the same way, deepest first.
    unlink("deep.txt");
    while (path.size() > dir.path().string().size()) {
        ASSERT_EQ(chdir(".."), 0);
        rmdir(name.c_str());
        path.resize(path.size() - name.size() - 1);
    }
    ASSERT_EQ(fchdir(back), 0);
    close(back);
}

}  // namespace
