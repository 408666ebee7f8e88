// The file-open dialog as the drawer asks for it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "dialog_driver.h"
#include "framework.h"

using namespace dialog_driver;
namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// Pairs of description and pattern, each part ended by a bar, with one more bar to close the list.
constexpr const char* drawer_filter = "Text Files (*.Txt)|*.Txt|All Files (*.*)|*.*||";

// Gives each test its own directory of known files and a path buffer for the dialog to read and
// write.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X's in place; the real name is there only
        // after the call.
        char pattern[] = "/tmp/shell-file-dialog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // Two names differ only in case, so a case-sensitive file system is needed for both to
        // exist. The other two match no text pattern and show up only under all files.
        for (const char* name : {"words.txt", "WORDS.TXT", "notes.doc", "noext"})
            std::ofstream(dir / name) << "x";
        fs::create_directory(dir / "sub");
    }
    void TearDown() override { fs::remove_all(dir); }

    // The drawer's dialog with its buffer holding "DIR/*.TXT".
    void point_at_buffer(CFileDialog& d)
    {
        // A known filler, so that a test can tell whether bytes after the terminator were written.
        std::memset(buffer, '#', sizeof buffer);
        const std::string initial = dir.string() + "/*.TXT";
        std::memcpy(buffer, initial.c_str(), initial.size() + 1);
        // The buffer works both ways: the dialog takes its directory and pattern from it and
        // writes the chosen path back. It belongs to the fixture and so outlives the dialog.
        d.m_ofn.lpstrFile = buffer;
    }

    fs::path dir;
    char buffer[PATH_BUFFER_SIZE + 8];
};

}  // namespace

TEST_F(FileDialogTest, OpensInTheDirectoryWithThePatternAndBothFilters)
{
    CFileDialog d(TRUE, "Txt", "", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, drawer_filter, nullptr, 0, TRUE);
    point_at_buffer(d);
    const std::string chosen = (dir / "WORDS.TXT").string();
    // The script has to be queued before DoModal, which returns only once the script has closed
    // the dialog.
    on_next_modal([&](ModalWindow& w) {
        EXPECT_EQ(w.directory(), dir.string());
        EXPECT_EQ(w.filters(), (Strings{"Text Files (*.Txt)", "All Files (*.*)"}));
        EXPECT_EQ(w.selected_filter(), "Text Files (*.Txt)");
        // Case-insensitive, as on the original platform; directories show.
        EXPECT_EQ(w.listed_files(), (Strings{"WORDS.TXT", "sub", "words.txt"}));
        w.choose_file(chosen);
    });
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.GetPathName(), chosen.c_str());
    // The choice arrives twice, through GetPathName and in the caller's own buffer.
    EXPECT_STREQ(buffer, chosen.c_str());
    // Zero means the script was used up; a dialog that never opened would leave it queued and its
    // expectations unchecked.
    EXPECT_EQ(pending_scripts(), 0);
}

TEST_F(FileDialogTest, AllFilesFilterShowsEveryFile)
{
    CFileDialog d(TRUE, "Txt", "", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, drawer_filter, nullptr, 0, TRUE);
    point_at_buffer(d);
    std::memcpy(buffer + dir.string().size(), "/*.*", 5);
    on_next_modal([&](ModalWindow& w) {
        EXPECT_EQ(w.selected_filter(), "All Files (*.*)");
        // Names come in byte order, capitals before small letters.
        EXPECT_EQ(w.listed_files(), (Strings{"WORDS.TXT", "noext", "notes.doc", "sub", "words.txt"}));
        w.cancel();
    });
    EXPECT_EQ(d.DoModal(), IDCANCEL);
}

TEST_F(FileDialogTest, CancelLeavesTheBufferAsItWas)
{
    CFileDialog d(TRUE, "Txt", "", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, drawer_filter, nullptr, 0, TRUE);
    point_at_buffer(d);
    const std::string initial = buffer;
    on_next_modal([](ModalWindow& w) { w.cancel(); });
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(std::string(buffer), initial);
    EXPECT_EQ(pending_scripts(), 0);
}

TEST_F(FileDialogTest, PathLongerThanTheBufferIsACancelNeverAnOverrun)
{
    CFileDialog d(TRUE, "Txt", "", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, drawer_filter, nullptr, 0, TRUE);
    point_at_buffer(d);
    const std::string chosen = (dir / "words.txt").string();
    // A path of n characters needs n + 1 bytes, so this limit is one short.
    d.m_ofn.nMaxFile = DWORD(chosen.size());  // no room for the NUL
    const std::string initial = buffer;
    on_next_modal([&](ModalWindow& w) { w.choose_file(chosen); });
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(std::string(buffer), initial);
    // The old text ends at initial.size(), so the byte after its NUL is still filler. "words.txt"
    // is four characters longer than "*.TXT", so even a partly copied path would have reached this
    // byte.
    EXPECT_EQ(buffer[initial.size() + 1], '#');
    EXPECT_EQ(pending_scripts(), 0);
}

TEST_F(FileDialogTest, TypedNameGetsTheDefaultExtensionOnlyWhenItDoesNotExist)
{
    // The extension differs in case from both the default "Txt" and the other files, so the name
    // returned must be the one found on disk.
    std::ofstream(dir / "list.tXt") << "x";
    struct Row {
        const char* name;
        const char* typed;
        const char* opened;
    };
    const Row rows[] = {
        {"existing-name-without-extension", "noext", "noext"},
        {"name-of-a-file-with-the-extension-in-another-case", "list", "list.tXt"},
        {"name-with-the-extension-as-typed", "notes.doc", "notes.doc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CFileDialog d(TRUE, "Txt", "", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, drawer_filter, nullptr, 0, TRUE);
        // Restores directory and pattern for each row, since the row before left its chosen path
        // in the buffer.
        point_at_buffer(d);
        on_next_modal([&](ModalWindow& w) { w.choose_file((dir / row.typed).string()); });
        EXPECT_EQ(d.DoModal(), IDOK);
        EXPECT_EQ(std::string(d.GetPathName()), (dir / row.opened).string());
        EXPECT_EQ(pending_scripts(), 0);
    }
}

TEST_F(FileDialogTest, MissingNameIsRefusedWithTheDefaultExtensionAdded)
{
    CFileDialog d(TRUE, "Txt", "", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, drawer_filter, nullptr, 0, TRUE);
    point_at_buffer(d);
    on_next_modal([&](ModalWindow& w) {
        // Queued from inside the running script, because the refusal opens during choose_file
        // below and needs its answer ready by then.
        on_next_modal([](ModalWindow& refusal) {
            EXPECT_NE(refusal.message().find("missing.Txt"), std::string::npos) << refusal.message();
            refusal.press_ok();
        });
        w.choose_file((dir / "missing").string());
        // A refusal does not end the dialog, so the script still has to cancel it or DoModal would
        // not return.
        EXPECT_TRUE(w.is_open());
        w.cancel();
    });
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(pending_scripts(), 0);
}
