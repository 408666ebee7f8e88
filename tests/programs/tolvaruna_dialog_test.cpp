// tolvaruna's main dialog and start routine in real windows, headless, on
// either renderer: the opening state, presses in number and word mode,
// refused numbers, and word files chosen, cancelled or refused in the
// file-open dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "about_entry_check.h"
#include "dialog_driver.h"
#include "large_allocations_fail.h"
#include "draw_rules.h"
#include "temp_dir.h"
#include "tolvaruna.h"
#include "tolvaruna_resources.h"
#include "tolvarunadlg.h"
#include "word_set.h"
#include "working_directory.h"

using dialog_driver::Key;
using dialog_driver::ModalWindow;
using dialog_driver::on_next_modal;

namespace {

const std::vector<std::string> expected_filters = {"Text Files (*.Txt)", "All Files (*.*)"};

// The field's own bytes, with "\r\n" between lines where the box's text() gives "\n". GetLength
// keeps the bytes after a NUL.
std::string bytes(const CString& s)
{
    return std::string(s.GetString(), std::size_t(s.GetLength()));
}

// long long because a limit of -1 allows results up to 4294967295, past int. std::stoll throws if
// the box holds no number.
long long number_in(const std::string& text)
{
    return std::stoll(text);
}

// The state at program start: number mode, no words.
class TolvarunaDialog : public ::testing::Test {
protected:
    // The word set and draw_mode are globals that outlive a dialog, so they are reset on both
    // sides of a test, whatever order the tests run in.
    void SetUp() override
    {
        AfxSetResourceHandle(&tolvaruna_resources);
        reset_word_set();
        draw_mode = 0;
    }
    void TearDown() override
    {
        // A script left over means that a window the test expected did not open.
        EXPECT_EQ(dialog_driver::pending_scripts(), 0);
        reset_word_set();
        draw_mode = 0;
    }

    // Clicks "Select Word File" and picks path in the file-open dialog.
    static void load(ModalWindow& w, const std::string& path)
    {
        // Queued before the click, because the click runs the file dialog and returns only once it
        // has closed. Callers can then read the new state at once.
        on_next_modal([path](ModalWindow& files) { files.choose_file(path); });
        w.click(IDC_SELECT_WORD_FILE);
    }

    // Chooses path in the file dialog and answers the message box it brings;
    // returns the message.
    static std::string load_refused(ModalWindow& w, const std::string& path)
    {
        std::string message;
        // Two windows open in turn inside one click, so the scripts nest: the one for the message
        // box is queued just before choose_file, which brings the box up. By the time click
        // returns, message is filled.
        on_next_modal([&](ModalWindow& files) {
            on_next_modal([&](ModalWindow& box) {
                message = box.message();
                box.press_ok();
            });
            files.choose_file(path);
        });
        w.click(IDC_SELECT_WORD_FILE);
        return message;
    }

    TempDir dir;
};

TEST_F(TolvarunaDialog, StartRoutineOpensWithItsBoxesAndFocusOnPress)
{
    std::string max_number, result, text, spare, caption;
    int focused = 0;
    on_next_modal([&](ModalWindow& w) {
        caption = w.caption();
        max_number = w.text(IDC_MAX_NUMBER);
        result = w.text(IDC_RESULT);
        text = w.text(IDC_TEXT);
        spare = w.text(IDC_SPARE);
        focused = w.focused_id();
        w.key(Key::Escape);
    });
    // FALSE is the normal result here: the dialog is the whole program, and MFC then exits instead
    // of starting a message loop.
    EXPECT_EQ(theApp.InitInstance(), FALSE);
    EXPECT_EQ(caption, "Tolvaruna");
    EXPECT_EQ(max_number, "100109");
    EXPECT_EQ(result, "1");
    EXPECT_EQ(text, "");
    EXPECT_EQ(spare, "");
    EXPECT_EQ(focused, IDC_PRESS);
}

// The constructor leaves 100109 in the field and the box shows that, yet the field is 1448 once
// the window is up. The two differ until a press: a valid number goes from the box into the field,
// a refused one is replaced in the box by the field's value.
TEST_F(TolvarunaDialog, MaxNumberFieldHolds1448WhileTheBoxShows100109)
{
    CTolvarunaDlg dlg;
    EXPECT_EQ(dlg.m_maxNumber, 100109);
    int field = 0;
    std::string shown;
    on_next_modal([&](ModalWindow& w) {
        field = dlg.m_maxNumber;
        shown = w.text(IDC_MAX_NUMBER);
        w.key(Key::Escape);
    });
    dlg.DoModal();
    EXPECT_EQ(field, 1448);
    EXPECT_EQ(shown, "100109");
}

// Results must lie in 1 to max and the largest must exceed some_above. For "1" that means at most
// 1 and above 0, which leaves 1 alone. For "-1" it means up to 4294967295 with at least one past
// 100109, while the field itself keeps -1.
TEST_F(TolvarunaDialog, PressDrawsFromOneToTheNumberInTheBox)
{
    struct Row {
        const char* name;
        const char* typed;  // null: the box as it opens
        long long max;
        // Some draw is larger: a smaller number than max was not used
        // instead. The ticks are nanoseconds and presses microseconds apart,
        // so 30 draws up to 100109 do not all stay within 1448.
        long long some_above;
        int field;  // m_maxNumber afterwards
    };
    const Row rows[] = {
        {"untouched-box-draws-up-to-100109-not-1448", nullptr, 100109, 1448, 100109},
        {"one-always-gives-one", "1", 1, 0, 1},
        {"twenty", "20", 20, 0, 20},
        {"blanks-and-sign-accepted", " +7 ", 7, 0, 7},
        // Read as unsigned at the draw; the Result must not turn negative.
        {"negative-is-read-as-unsigned", "-1", 4294967295LL, 100109, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CTolvarunaDlg dlg;
        std::vector<long long> results;
        on_next_modal([&](ModalWindow& w) {
            if (row.typed)
                w.type_text(IDC_MAX_NUMBER, row.typed);
            for (int i = 0; i < 30; ++i) {
                w.click(IDC_PRESS);
                results.push_back(number_in(w.text(IDC_RESULT)));
            }
            EXPECT_EQ(w.text(IDC_SPARE), "");
            w.key(Key::Escape);
        });
        dlg.DoModal();
        // Stops here if the script did not run through, since max_element's result below must not
        // be dereferenced for an empty vector.
        ASSERT_EQ(results.size(), 30u);
        for (long long r : results) {
            EXPECT_GE(r, 1);
            EXPECT_LE(r, row.max);
        }
        EXPECT_GT(*std::max_element(results.begin(), results.end()), row.some_above);
        EXPECT_EQ(dlg.m_maxNumber, row.field);
    }
}

// The fallback is the value in m_maxNumber, not the number the box showed before: "abc" in a new
// dialog gives 1448 although the box had opened with 100109. Once 20 is accepted, "x" gives 20.
// The box is rewritten with the fallback and Result stays within it.
TEST_F(TolvarunaDialog, RefusedNumberShowsTheMessageAndFallsBackToTheLastAccepted)
{
    CTolvarunaDlg dlg;
    std::vector<std::string> messages;
    int first = 0, second = 0;
    std::string box_after_first, box_after_second;
    auto answer = [&](ModalWindow& box) {
        messages.push_back(box.message());
        box.press_ok();
    };
    on_next_modal([&](ModalWindow& w) {
        w.type_text(IDC_MAX_NUMBER, "abc");
        on_next_modal(answer);
        w.click(IDC_PRESS);
        first = number_in(w.text(IDC_RESULT));
        box_after_first = w.text(IDC_MAX_NUMBER);

        w.type_text(IDC_MAX_NUMBER, "20");
        w.click(IDC_PRESS);
        w.type_text(IDC_MAX_NUMBER, "x");
        on_next_modal(answer);
        w.click(IDC_PRESS);
        second = number_in(w.text(IDC_RESULT));
        box_after_second = w.text(IDC_MAX_NUMBER);
        w.key(Key::Escape);
    });
    dlg.DoModal();
    EXPECT_EQ(messages, (std::vector<std::string>{"Please enter an integer.", "Please enter an integer."}));
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 1448);
    EXPECT_EQ(box_after_first, "1448");
    EXPECT_GE(second, 1);
    EXPECT_LE(second, 20);
    EXPECT_EQ(box_after_second, "20");
}

TEST_F(TolvarunaDialog, EnterInMaxNumberClosesAndEnterInTheTextMakesALine)
{
    CTolvarunaDlg dlg;
    std::string text;
    on_next_modal([&](ModalWindow& w) {
        w.type_text(IDC_TEXT, "first\nsecond");
        text = w.text(IDC_TEXT);
        // Typed last, so that Enter reaches this box and closes the dialog; in the text box it
        // would add a line.
        w.type_text(IDC_MAX_NUMBER, "20");
        w.key(Key::Enter);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(text, "first\nsecond");
    // Read after DoModal, because closing with OK copies the boxes into the fields. The line break
    // becomes "\r\n" on the way.
    EXPECT_EQ(bytes(dlg.m_text), "first\r\nsecond");
    EXPECT_EQ(dlg.m_maxNumber, 20);
}

TEST_F(TolvarunaDialog, CancelledFileDialogChangesNothing)
{
    write_file(dir / "words.txt", "alpha");
    write_file(dir / "LOUD.TXT", "beta");
    write_file(dir / "other.dat", "gamma");
    WorkingDirectory cwd(dir.path());
    CTolvarunaDlg dlg;
    std::string directory, selected, max_number, result, text;
    std::vector<std::string> filters, listed;
    on_next_modal([&](ModalWindow& w) {
        // A refused number would show the message if anything exchanged.
        w.type_text(IDC_MAX_NUMBER, "abc");
        w.type_text(IDC_TEXT, "typed");
        on_next_modal([&](ModalWindow& files) {
            directory = files.directory();
            filters = files.filters();
            selected = files.selected_filter();
            listed = files.listed_files();
            files.cancel();
        });
        w.click(IDC_SELECT_WORD_FILE);
        max_number = w.text(IDC_MAX_NUMBER);
        result = w.text(IDC_RESULT);
        text = w.text(IDC_TEXT);
        // The close box ends the dialog without an exchange. OK would try to read "abc" and bring
        // up a message that no script answers.
        w.close_box();
    });
    dlg.DoModal();
    EXPECT_EQ(directory, std::filesystem::canonical(dir.path()).string());
    EXPECT_EQ(filters, expected_filters);
    EXPECT_EQ(selected, expected_filters[0]);
    // LOUD.TXT is listed and other.dat is not: the filter ignores case but still goes by the
    // ending.
    EXPECT_EQ(listed, (std::vector<std::string>{"LOUD.TXT", "words.txt"}));
    EXPECT_EQ(max_number, "abc");
    EXPECT_EQ(result, "1");
    EXPECT_EQ(text, "typed");
    EXPECT_EQ(draw_mode, 0);
    EXPECT_EQ(word_count, 0);
}

// The carriage return nearest the end, or 0: where the draw measures the
// current line from.
int line_start(const std::string& text)
{
    // The position is that of the '\r' itself, so the break counts towards the line after it. In
    // "ab\r\ncd" it is 2, and the current line measures 6 - 2 = 4: two bytes of break and two
    // letters.
    const std::size_t at = text.rfind('\r');
    return at == std::string::npos || at == 0 ? 0 : int(at);
}

TEST_F(TolvarunaDialog, ConfirmedFileSwitchesToWordsAppendedByTheLineRule)
{
    // Seven words stand in the file, but beta comes twice and counts once, so word_count must be
    // 6. Blanks, commas, parentheses and line ends separate words; a hyphen, an underscore or an
    // apostrophe inside a word does not.
    const std::set<std::string> words = {"alpha", "beta", "gamma", "delta-epsilon", "zeta_eta", "theta'iota"};
    write_file(dir / "words.txt", "alpha beta, gamma\r\ndelta-epsilon zeta_eta\n(theta'iota) beta");
    WorkingDirectory cwd(dir.path());
    CTolvarunaDlg dlg;
    std::string result_before, result_after;
    std::vector<std::string> texts, results;
    on_next_modal([&](ModalWindow& w) {
        // A Result other than 1, so that the switch to word mode shows.
        w.type_text(IDC_MAX_NUMBER, "1000000");
        for (int i = 0; i < 10 && w.text(IDC_RESULT) == "1"; ++i)
            w.click(IDC_PRESS);
        result_before = w.text(IDC_RESULT);
        w.type_text(IDC_TEXT, "typed ");
        load(w, dir / "words.txt");
        result_after = w.text(IDC_RESULT);
        // Taken from the field, not the box, because the line rule counts the '\r' that the box's
        // text leaves out. This first entry also shows that the load copied the typed text into
        // the field without adding a word.
        texts.push_back(bytes(dlg.m_text));
        for (int i = 0; i < 40; ++i) {
            w.click(IDC_PRESS);
            texts.push_back(bytes(dlg.m_text));
            results.push_back(w.text(IDC_RESULT));
        }
        EXPECT_EQ(w.text(IDC_SPARE), "");
        w.key(Key::Escape);
    });
    dlg.DoModal();
    EXPECT_NE(result_before, "1");
    EXPECT_EQ(result_after, "1");
    EXPECT_EQ(draw_mode, 1);
    EXPECT_EQ(word_count, int(words.size()));
    ASSERT_EQ(texts.size(), 41u);
    EXPECT_EQ(texts[0], "typed ");
    // Three breaks are certain even if each press draws beta, the shortest word, which adds 5
    // bytes with its blank. The first line starts with 6 bytes and passes 55 after 10 words (56).
    // Later lines start with the 2 bytes of their break and pass it after 11 (57). Breaks thus
    // come at presses 11, 22 and 33 at the latest.
    int breaks_seen = 0;
    for (std::size_t i = 1; i < texts.size(); ++i) {
        SCOPED_TRACE("press " + std::to_string(i));
        const std::string& before = texts[i - 1];
        const std::string& after = texts[i];
        ASSERT_EQ(after.rfind(before, 0), 0u) << "the text before the press was kept";
        std::string added = after.substr(before.size());
        // Decided from the text before the press, so the word that takes a line past 55 stays on
        // it and the next press adds the break. A first line of 55 bytes gets another word, one of
        // 56 does not. On later lines "\r\n" uses up 2 of the 55.
        const bool breaks = int(before.size()) - line_start(before) > 55;
        if (breaks) {
            ASSERT_EQ(added.rfind("\r\n", 0), 0u) << "a line past 55 characters gets a break: " << added;
            added.erase(0, 2);
            ++breaks_seen;
        }
        ASSERT_FALSE(added.empty());
        EXPECT_EQ(added.back(), ' ');
        EXPECT_EQ(words.count(added.substr(0, added.size() - 1)), 1u) << added;
        // texts has one entry more, the text before the first press, so press i belongs to
        // texts[i] and results[i - 1].
        EXPECT_EQ(results[i - 1], "1");
    }
    // 40 words of 4 to 13 letters fill several lines.
    EXPECT_GE(breaks_seen, 3);
}

// An empty file adds no words but still turns word mode on, and a press then has nothing to
// append. The two files after it share "two", so the count ends at 3, not 4. Draws are random, so
// the test asks that the words drawn come from the files, not that each of the three appears.
TEST_F(TolvarunaDialog, WordsOfSeveralFilesAccumulateAndAnEmptyFileStillSwitches)
{
    write_file(dir / "a.txt", "one two");
    write_file(dir / "b.txt", "two three");
    write_file(dir / "empty.txt", "");
    WorkingDirectory cwd(dir.path());
    CTolvarunaDlg dlg;
    int count_after_empty = -1, mode_after_empty = -1;
    std::string text_after_empty_press;
    std::set<std::string> drawn;
    on_next_modal([&](ModalWindow& w) {
        load(w, dir / "empty.txt");
        count_after_empty = word_count;
        mode_after_empty = draw_mode;
        w.click(IDC_PRESS);
        text_after_empty_press = w.text(IDC_TEXT);
        load(w, dir / "a.txt");
        load(w, dir / "b.txt");
        for (int i = 0; i < 60; ++i)
            w.click(IDC_PRESS);
        w.key(Key::Escape);
    });
    dlg.DoModal();
    EXPECT_EQ(count_after_empty, 0);
    EXPECT_EQ(mode_after_empty, 1);
    EXPECT_EQ(text_after_empty_press, "");
    EXPECT_EQ(word_count, 3);
    std::string text = bytes(dlg.m_text);
    for (std::size_t at; (at = text.find_first_of("\r\n")) != std::string::npos;)
        text[at] = ' ';
    // A "\r\n" has become two blanks by now, which gives an empty piece between them; end > start
    // skips it. The last word is not lost, because a blank follows each appended word.
    for (std::size_t start = 0, end; (end = text.find(' ', start)) != std::string::npos; start = end + 1)
        if (end > start)
            drawn.insert(text.substr(start, end - start));
    for (const std::string& word : drawn)
        EXPECT_TRUE(word == "one" || word == "two" || word == "three") << word;
    EXPECT_FALSE(drawn.empty());
}

// No control sends 1005 or 1006; the command table still routes them.
TEST_F(TolvarunaDialog, ModeCommandsSwitchModeAndResetResult)
{
    CTolvarunaDlg dlg;
    int mode_after_word = -1, mode_after_number = -1;
    std::string result_after_word, result_after_number;
    on_next_modal([&](ModalWindow& w) {
        w.type_text(IDC_MAX_NUMBER, "1000000");
        for (int i = 0; i < 10 && w.text(IDC_RESULT) == "1"; ++i)
            w.click(IDC_PRESS);
        // Sent as a button's click would arrive: the control's id in the low word, the
        // notification in the high word. SendMessage returns after the handler has run, so the
        // mode and the Result can be read on the next lines.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_WORD_MODE, BN_CLICKED));
        mode_after_word = draw_mode;
        result_after_word = w.text(IDC_RESULT);
        w.click(IDC_PRESS);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_NUMBER_MODE, BN_CLICKED));
        mode_after_number = draw_mode;
        result_after_number = w.text(IDC_RESULT);
        w.key(Key::Escape);
    });
    dlg.DoModal();
    EXPECT_EQ(mode_after_word, 1);
    EXPECT_EQ(result_after_word, "1");
    EXPECT_EQ(mode_after_number, 0);
    EXPECT_EQ(result_after_number, "1");
}

TEST_F(TolvarunaDialog, SystemMenuOpensTheAboutBox)
{
    CTolvarunaDlg dlg;
    expect_about_entry_opens_about_box(dlg, "&About Tolvaruna...", "About Tolvaruna");
}

// Root reads every file; CTest runs this once more as an unprivileged user.
TEST_F(TolvarunaDialog, UnreadableFileShowsTheMessageAndChangesNothing)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root opens unreadable files";
    write_file(dir / "locked.txt", "secret words");
    std::filesystem::permissions(dir / "locked.txt", std::filesystem::perms::none);
    WorkingDirectory cwd(dir.path());
    CTolvarunaDlg dlg;
    std::string message, result;
    on_next_modal([&](ModalWindow& w) {
        message = load_refused(w, dir / "locked.txt");
        result = w.text(IDC_RESULT);
        w.key(Key::Escape);
    });
    dlg.DoModal();
    EXPECT_EQ(message, "Cannot open \"" + std::filesystem::canonical(dir / "locked.txt").string() + "\": Permission denied.");
    // A file that cannot be opened leaves mode, words and Result alone, unlike a load that fails
    // halfway, which still switches to word mode.
    EXPECT_EQ(draw_mode, 0);
    EXPECT_EQ(word_count, 0);
    EXPECT_EQ(result, "1");
}

TEST_F(TolvarunaDialog, LoadThatRunsOutOfMemoryShowsTheMessageAndKeepsTheWords)
{
    if (!large_allocations_can_fail)
        GTEST_SKIP() << "AddressSanitizer keeps its own malloc";
    write_file(dir / "first.txt", "kept words");
    // So many distinct words that the load needs blocks larger than the
    // allocations that fail below, whatever the number of cores.
    std::string many;
    // The names w0 to w99999 with their blanks make 688890 bytes, less than the 1048576 at which
    // allocations fail below. The file's size alone does not reach the limit; what the load builds
    // from so many words has to.
    const int distinct = 100000;
    for (int i = 0; i < distinct; ++i) {
        many += 'w';
        many += std::to_string(i);
        many += ' ';
    }
    write_file(dir / "second.txt", many);
    WorkingDirectory cwd(dir.path());
    CTolvarunaDlg dlg;
    std::string message;
    std::string result;
    on_next_modal([&](ModalWindow& w) {
        load(w, dir / "first.txt");
        // The first load has already turned word mode on. Going back to number mode lets the
        // draw_mode check below show that the failed second load switched it again.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_NUMBER_MODE, BN_CLICKED));
        // Blocks of 1 MiB and more fail from here to the end of the script. It is created after
        // the first load, which must succeed, and is gone again before the checks.
        const LargeAllocationsFail full(std::size_t(1) << 20);
        message = load_refused(w, dir / "second.txt");
        result = w.text(IDC_RESULT);
        w.key(Key::Escape);
    });
    dlg.DoModal();
    EXPECT_EQ(message, "Out of memory: only part of \"" + std::filesystem::canonical(dir / "second.txt").string() +
                           "\" was loaded.");
    EXPECT_EQ(draw_mode, 1);
    EXPECT_EQ(result, "1");
    // A complete load would give 100002 words, so a smaller count proves that it was cut short.
    // The set is then built from the first word_count entries of word_list, which must still be
    // readable after the failure and still hold both words of the first file.
    ASSERT_LT(word_count, 2 + distinct);
    const std::set<std::string> words(word_list, word_list + word_count);
    EXPECT_EQ(words.count("kept") + words.count("words"), 2u);
}

// The file dialog does not hand out a directory; one that takes a file's
// place after the choice must still not load as an empty word file. A FIFO
// without a writer or an endless device must be refused without blocking.
TEST_F(TolvarunaDialog, OpenWordFileRefusesWhatIsNotARegularFile)
{
    write_file(dir / "words.txt", "alpha");
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Row {
        const char* name;
        std::string path;
        int error;  // 0: opens
    };
    const Row rows[] = {
        {"regular-file-opens", dir / "words.txt", 0},
        {"directory-refused-though-it-opens", dir / "folder", EISDIR},
        {"missing-file", dir / "gone.txt", ENOENT},
        {"fifo-refused-without-waiting-for-a-writer", dir / "fifo", ENODEV},
        {"endless-device-refused", "/dev/zero", ENODEV},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row, so that an error left by the row before cannot pass for this
        // one's.
        errno = 0;
        std::FILE* file = open_word_file(row.path.c_str());
        if (row.error == 0) {
            EXPECT_NE(file, nullptr);
        } else {
            EXPECT_EQ(file, nullptr);
            EXPECT_EQ(errno, row.error);
        }
        // Outside the branches, so a file that opens against expectation is closed as well.
        if (file)
            std::fclose(file);
    }
}

// A name holding line breaks is named on one line, its breaks as symbols.
TEST_F(TolvarunaDialog, ARefusedFileIsNamedOnOneLine)
{
    const std::string name = "odd\n\nname.txt";
    // A FIFO is refused for what it is, not for its permissions, so this test also works for root,
    // unlike the one with the locked file.
    ASSERT_EQ(mkfifo((dir / name).c_str(), 0600), 0);
    WorkingDirectory cwd(dir.path());
    CTolvarunaDlg dlg;
    std::string message;
    on_next_modal([&](ModalWindow& w) {
        message = load_refused(w, dir / name);
        w.key(Key::Escape);
    });
    dlg.DoModal();
    // Only the directory goes through canonical; the name is written out by hand, because the
    // message has one symbol for each '\n' where the real path has the break itself.
    EXPECT_EQ(message, "Cannot open \"" + std::filesystem::canonical(dir.path()).string() +
                           "/odd\u240A\u240Aname.txt\": No such device.");
}

// cur_dir and the dialog's buffer hold any Linux path, not 260 bytes.
TEST_F(TolvarunaDialog, WordFileLoadsFromBelowADeepWorkingDirectory)
{
    std::filesystem::path deep = dir.path();
    // Twelve names of 100 letters, each with its slash, add 1212 bytes to the temporary path. That
    // is well past 260, while each single name stays below the 255 bytes Linux file systems
    // commonly allow.
    for (int i = 0; i < 12; ++i)
        deep /= std::string(100, char('a' + i));
    std::filesystem::create_directories(deep);
    write_file((deep / "deep.txt").string(), "bottom");
    ASSERT_GT(deep.string().size(), 1200u);
    WorkingDirectory cwd(deep);
    CTolvarunaDlg dlg;
    std::string directory;
    on_next_modal([&](ModalWindow& w) {
        on_next_modal([&](ModalWindow& files) {
            directory = files.directory();
            files.choose_file((deep / "deep.txt").string());
        });
        w.click(IDC_SELECT_WORD_FILE);
        w.click(IDC_PRESS);
        w.key(Key::Escape);
    });
    dlg.DoModal();
    EXPECT_EQ(directory, std::filesystem::canonical(deep).string());
    // With a single word loaded the draw leaves no choice, so one press must give exactly this
    // word and its blank.
    EXPECT_EQ(word_count, 1);
    EXPECT_EQ(bytes(dlg.m_text), "bottom ");
}

}  // namespace
