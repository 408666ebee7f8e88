// What a person sees of the dialogs in a terminal, cell by cell: the
// templates' sizes in cells (4 x 8 dialog units a cell) inside a frame, the
// controls where the template puts them, characters of two cells, and a
// terminal smaller than the dialog. The terminal is 40 x 100 unless a test
// resizes it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>
#include <thread>

#include "dialog_driver.h"
#include "fermeda_resources.h"
#include "framework.h"
#include "renderer.h"
#include "term_screen_access.h"
#include "test_dialogs.h"
#include "tolvaruna_resources.h"

using namespace dialog_driver;

namespace {

// The top-left corner of the frame whose title bar holds the caption.
std::pair<int, int> frame_corner(const std::string& caption)
{
    const int row = screen_row_with(" " + caption + " ");
    return {row, row < 0 ? -1 : screen_column_of(row, "\u250C")};
}

// Opens a dialog on template 102 of the resources (the drawer's fields,
// text in its box), hands look the corner of its frame, then closes it.
void look_at(HINSTANCE resources, const char* caption, const std::function<void(int top, int left)>& look,
             const CString& text = CString())
{
    UsingResources using_resources(resources);
    DrawerTemplateDialog dlg;
    dlg.m_text = text;
    on_next_modal([&](ModalWindow& w) {
        const auto [top, left] = frame_corner(caption);
        EXPECT_GE(top, 0);
        if (top >= 0)
            look(top, left);
        w.key(Key::Escape);
    });
    dlg.DoModal();
    EXPECT_EQ(pending_scripts(), 0);
}

// A window's frame on the screen, its corners' cells.
struct Frame {
    int top = -1;
    int left = -1;
    int bottom = -1;
    int right = -1;
};

// The frame of the window that shows the text, when all of it is on the
// screen: from the text left to the frame's edge, up to its top-left
// corner, along the top to the top-right one, down the left edge to the
// bottom-left one; the bottom-right corner and the right edge complete it.
std::optional<Frame> whole_frame_around(const std::string& text)
{
    const int row = screen_row_with(text);
    if (row < 0)
        return std::nullopt;
    Frame f;
    for (int c = screen_column_of(row, text) - 1; c >= 0 && f.left < 0; --c) {
        if (screen_text(row, c, 1) == "\u2502")
            f.left = c;
    }
    for (int r = row - 1; r >= 0 && f.left >= 0 && f.top < 0; --r) {
        const std::string edge = screen_text(r, f.left, 1);
        if (edge == "\u250C")
            f.top = r;
        else if (edge != "\u2502")
            return std::nullopt;
    }
    for (int c = f.left + 1; f.top >= 0 && c < 400 && f.right < 0; ++c) {
        if (screen_text(f.top, c, 1) == "\u2510")
            f.right = c;
    }
    for (int r = row + 1; f.right >= 0 && r < 200 && f.bottom < 0; ++r) {
        const std::string edge = screen_text(r, f.left, 1);
        if (edge == "\u2514")
            f.bottom = r;
        else if (edge != "\u2502")
            return std::nullopt;
    }
    if (f.bottom < 0 || screen_text(f.bottom, f.right, 1) != "\u2518")
        return std::nullopt;
    for (int r = f.top + 1; r < f.bottom; ++r) {
        if (screen_text(r, f.right, 1) != "\u2502")
            return std::nullopt;
    }
    return f;
}

// Whether a row inside the frame (the frame's own cells left out) matches
// the pattern.
bool shows_inside(const Frame& f, const std::string& pattern)
{
    const std::regex wanted(pattern);
    for (int r = f.top + 1; r < f.bottom; ++r) {
        if (std::regex_search(screen_text(r, f.left + 1, f.right - f.left - 1), wanted))
            return true;
    }
    return false;
}

// The window around the anchor text shows whole, frame included, inside a
// screen of rows x columns, with a row matching each pattern inside it.
void expect_whole(const std::string& anchor, const std::vector<std::string>& patterns, int rows, int columns)
{
    const std::optional<Frame> frame = whole_frame_around(anchor);
    ASSERT_TRUE(frame) << "no whole frame around \"" << anchor << '"';
    EXPECT_GE(frame->top, 0);
    EXPECT_GE(frame->left, 0);
    EXPECT_LT(frame->bottom, rows);
    EXPECT_LT(frame->right, columns);
    for (const std::string& pattern : patterns)
        EXPECT_TRUE(shows_inside(*frame, pattern)) << "\"" << pattern << "\" not shown around \"" << anchor << '"';
}

// The terminal at a size for one test, and back to the drivers' 40 x 100.
class ScreenSize {
public:
    ScreenSize(int rows, int columns) { resize_screen(rows, columns); }
    ~ScreenSize() { resize_screen(40, 100); }
};

// A box's frame: its top and bottom lines inside the window.
const std::string box_top = "\u250C(\u2500)+\u2510";
const std::string box_bottom = "\u2514(\u2500)+\u2518";

}  // namespace

TEST(TerminalWindow, EveryDialogShowsWholeAt80By25And100By30AsTabMovesThroughItsControls)
{
    struct Row {
        const char* name;
        int rows;
        int columns;
    };
    const Row rows[] = {{"80-by-25", 25, 80}, {"100-by-30", 30, 100}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScreenSize size(row.rows, row.columns);
        {
            SCOPED_TRACE("drawer, its message box");
            UsingResources resources(&tolvaruna_resources);
            DrawerTemplateDialog dlg;
            dlg.m_text = "drawn words";
            dlg.on_press = [](DrawerTemplateDialog& d) { d.UpdateData(TRUE); };
            on_next_modal([&](ModalWindow& w) {
                const std::vector<std::string> controls{
                    "Max Number", "\\[100109 *\\]", "\\[1 *\\]", "\\[ *PRESS *\\]", "\\[ *Select Word File *\\]",
                    box_top, "drawn words", box_bottom};
                expect_whole("Max Number", controls, row.rows, row.columns);
                for (int i = 0; i < 7; ++i) {
                    SCOPED_TRACE("Tab " + std::to_string(i + 1));
                    w.key(Key::Tab);
                    expect_whole("Max Number", controls, row.rows, row.columns);
                }
                on_next_modal([&](ModalWindow& box) {
                    expect_whole("Please enter an integer.", {"\\[> +OK +<\\]"}, row.rows, row.columns);
                    box.press_ok();
                });
                w.type_text(IDC_MAX_NUMBER, "abc");
                w.click(IDC_PRESS);
                w.key(Key::Escape);
            });
            dlg.DoModal();
        }
        {
            SCOPED_TRACE("excerpt dialog, its About box");
            UsingResources resources(&fermeda_resources);
            DrawerTemplateDialog dlg;
            on_next_modal([&](ModalWindow& w) {
                w.type_text(1000, "an excerpt");
                const std::vector<std::string> controls{"\\[> +OK +<\\]", box_top, "an excerpt", box_bottom};
                for (int i = 0; i < 3; ++i) {
                    SCOPED_TRACE("Tab " + std::to_string(i));
                    // From the default button's end: the box's text is inside a frame of its own.
                    expect_whole("<]", controls, row.rows, row.columns);
                    w.key(Key::Tab);
                }
                on_next_modal([&](ModalWindow& about) {
                    const std::vector<std::string> texts{"Fermeda Version 1.0", "Copyright", "\\[> +OK +<\\]",
                                                         "\u25C6\u25C6"};
                    expect_whole("Fermeda Version 1.0", texts, row.rows, row.columns);
                    about.key(Key::Tab);
                    expect_whole("Fermeda Version 1.0", texts, row.rows, row.columns);
                    about.key(Key::Escape);
                });
                w.choose_system_menu("&About Fermeda...");
                w.key(Key::Escape);
            });
            dlg.DoModal();
        }
        {
            SCOPED_TRACE("file-open dialog");
            CFileDialog d(TRUE, "Txt", "", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                          "Text Files (*.Txt)|*.Txt|All Files (*.*)|*.*||", nullptr, 0, TRUE);
            on_next_modal([&](ModalWindow& w) {
                const std::vector<std::string> parts{"Look in:", box_top, box_bottom, "File name:",
                                                     "Files of type: < Text Files \\(\\*\\.Txt\\) >",
                                                     "\\[> Open <\\]", "\\[ Cancel \\]"};
                for (int i = 0; i < 6; ++i) {
                    SCOPED_TRACE("Tab " + std::to_string(i));
                    expect_whole("File name:", parts, row.rows, row.columns);
                    w.key(Key::Tab);
                }
                w.cancel();
            });
            d.DoModal();
        }
        EXPECT_EQ(pending_scripts(), 0);
    }
}

namespace {

// Whether every cell of the text, where it first shows, is marked as the
// focus is.
bool marked_as_focused(const std::string& text)
{
    const int row = screen_row_with(text);
    if (row < 0)
        return false;
    const int column = screen_column_of(row, text);
    for (int c = column; c < column + int(text.size()); ++c) {
        if (!screen_marked(row, c))
            return false;
    }
    return true;
}

}  // namespace

// Before any key: what each window is opened with, nothing else.
TEST(TerminalWindow, TheFocusShowsFromTheFirstFrame)
{
    {
        SCOPED_TRACE("drawer: PRESS");
        UsingResources resources(&tolvaruna_resources);
        DrawerTemplateDialog dlg;
        on_next_modal([](ModalWindow& w) {
            EXPECT_TRUE(marked_as_focused("PRESS"));
            EXPECT_FALSE(marked_as_focused("Select Word File"));
            on_next_modal([](ModalWindow& box) {
                EXPECT_TRUE(marked_as_focused("OK"));
                box.press_ok();
            });
            w.type_text(IDC_MAX_NUMBER, "abc");
            w.click(IDC_PRESS);
            w.key(Key::Escape);
        });
        dlg.on_press = [](DrawerTemplateDialog& d) { d.UpdateData(TRUE); };
        dlg.DoModal();
    }
    {
        SCOPED_TRACE("excerpt dialog: OK, and the About box's OK");
        UsingResources resources(&fermeda_resources);
        DrawerTemplateDialog dlg;
        on_next_modal([](ModalWindow& w) {
            EXPECT_TRUE(marked_as_focused("OK"));
            on_next_modal([](ModalWindow& about) {
                const int row = screen_row_with("Fermeda Version 1.0");
                ASSERT_GE(row, 0);
                const int ok = screen_column_of(row, "OK");
                ASSERT_GE(ok, 0);
                EXPECT_TRUE(screen_marked(row, ok));
                about.key(Key::Escape);
            });
            w.choose_system_menu("&About Fermeda...");
            w.key(Key::Escape);
        });
        dlg.DoModal();
    }
    {
        SCOPED_TRACE("file-open dialog: the name");
        CFileDialog d(TRUE, "Txt", "", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                      "Text Files (*.Txt)|*.Txt|All Files (*.*)|*.*||", nullptr, 0, TRUE);
        char buffer[PATH_BUFFER_SIZE] = "/tmp/first-frame-name.txt";
        d.m_ofn.lpstrFile = buffer;
        on_next_modal([](ModalWindow& w) {
            EXPECT_TRUE(marked_as_focused("File name:"));
            EXPECT_TRUE(marked_as_focused("first-frame-name.txt"));
            EXPECT_FALSE(marked_as_focused("Files of type:"));
            w.cancel();
        });
        d.DoModal();
    }
    EXPECT_EQ(pending_scripts(), 0);
}

TEST(TerminalWindow, TemplatesFillTheirCellsInAFrame)
{
    struct Row {
        const char* name;
        HINSTANCE resources;
        const char* caption;
        int width;   // cells, the frame included
        int height;
    };
    const Row rows[] = {
        {"excerpt-dialog-80-by-25", &fermeda_resources, "Fermeda", 82, 27},
        {"drawer-94-by-35", &tolvaruna_resources, "Tolvaruna", 96, 37},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        look_at(row.resources, row.caption, [&](int top, int left) {
            // Centred in the terminal.
            EXPECT_EQ(top, (40 - row.height + 1) / 2);
            EXPECT_EQ(left, (100 - row.width + 1) / 2);
            EXPECT_EQ(screen_text(top, left + row.width - 1, 1), "\u2510");
            EXPECT_EQ(screen_text(top + row.height - 1, left, 1), "\u2514");
            EXPECT_EQ(screen_text(top + row.height - 1, left + row.width - 1, 1), "\u2518");
            EXPECT_EQ(screen_text(top, left + row.width - 4, 3), "[x]");
        });
    }
}

TEST(TerminalWindow, ControlsStandWhereTheTemplatePutsThem)
{
    look_at(&tolvaruna_resources, "Tolvaruna", [](int top, int left) {
        const int row0 = top + 1;
        const int column0 = left + 1;
        // "Max Number" at 7, 7 units: cell 1, 2 of the client area.
        EXPECT_EQ(screen_text(row0 + 1, column0 + 2, 10), "Max Number");
        // Max Number's box at 7, 17 (57 x 14): bracketed, from cell 2, 2.
        EXPECT_EQ(screen_text(row0 + 2, column0 + 2, 8), "[100109 ");
        // "Select Word File" at 7, 37 (69 x 14): 17 cells, one short of the
        // label and its brackets, so it takes 18, from cell 5, 2.
        EXPECT_EQ(screen_text(row0 + 5, column0 + 2, 18), "[Select Word File]");
        // PRESS at 81, 25 (57 x 34): cells 3 to 7, columns 20 to 35 but
        // one further right, to keep the cell between it and "Select Word
        // File"; its label on the middle row, not the default.
        EXPECT_EQ(screen_text(row0 + 4, column0 + 20, 15), " [   PRESS    ]");
        // The text box at 7, 67 (362 x 202): a border from cell 8, 2; the
        // text inside it; both scroll bars on its last column and row.
        EXPECT_EQ(screen_text(row0 + 8, column0 + 2, 1), "\u250C");
        EXPECT_EQ(screen_text(row0 + 9, column0 + 3, 8), "top line");
        EXPECT_EQ(screen_text(row0 + 33, column0 + 91, 1), "\u2518");
        EXPECT_NE(screen_text(row0 + 9, column0 + 90, 1), " ");
        EXPECT_NE(screen_text(row0 + 32, column0 + 3, 1), " ");
    }, "top line");
}

TEST(TerminalWindow, TheDefaultButtonIsMarked)
{
    look_at(&fermeda_resources, "Fermeda", [](int top, int left) {
        // OK at 260, 7 (50 x 14): columns 65 to 77, row 1 of the client area.
        EXPECT_EQ(screen_text(top + 2, left + 1 + 65, 13), "[>   OK    <]");
    });
}

TEST(TerminalWindow, EveryByteTakesItsCells)
{
    struct Row {
        const char* name;
        std::string bytes;
        std::string shown;  // the first cells of the box's first line
        int width;          // the cells they take
    };
    const Row rows[] = {
        {"wide-characters-take-two-cells", "a\xE4\xB8\xAD\xE6\x96\x87" "b", "a\u4E2D\u6587b", 6},
        {"invalid-bytes-one-cell-each", "x\xFF\xFEy", "x\uFFFD\uFFFDy", 4},
        {"controls-as-pictures", std::string("a\0\x1B" "b", 4), "a\u2400\u241Bb", 4},
        {"bidi-override-named", "abc\xE2\x80\xAE" "def", "abc\u2039RLO\u203A" "def", 11},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        look_at(&tolvaruna_resources, "Tolvaruna", [&](int top, int left) {
            EXPECT_EQ(screen_text(top + 10, left + 4, row.width), row.shown);
            // Nothing after them on the line: they took exactly their cells.
            EXPECT_EQ(screen_text(top + 10, left + 4 + row.width, 3), "   ");
        }, CString(row.bytes.data(), int(row.bytes.size())));
    }
}

// The drawer's dialog fits down to 33 x 11 cells; in fewer rows it scrolls.
TEST(TerminalWindow, ATerminalTooSmallForTheDialogScrollsTheFocusIntoView)
{
    UsingResources resources(&tolvaruna_resources);
    DrawerTemplateDialog dlg;
    on_next_modal([](ModalWindow& w) {
        resize_screen(11, 33);
        expect_whole("Max Number",
                     {"\\[100109 *\\]", "\\[1 *\\]", "\\[ *PRESS *\\]", "\\[ *Select Word File *\\]", box_top, box_bottom},
                     11, 33);
        resize_screen(6, 32);
        // PRESS has the focus: it is in view although the dialog is not.
        EXPECT_GE(screen_row_with("PRESS"), 0);
        std::string lines;
        for (int i = 1; i <= 30; ++i)
            lines += "line " + std::to_string(i) + "\n";
        w.type_text(IDC_TEXT, lines + "last line");
        // The cursor ends on the text's last line, far below the terminal's
        // last row at the start: the dialog has scrolled to it.
        const int last = screen_row_with("last line");
        EXPECT_GE(last, 0);
        EXPECT_LT(last, 6);
        EXPECT_EQ(screen_row_with("Max Number"), -1);
        // Back to PRESS, then to the box beside Max Number in the top row:
        // the top comes back into view, the last line goes.
        w.key(Key::BackTab);
        EXPECT_GE(screen_row_with("PRESS"), 0);
        w.key(Key::BackTab);
        EXPECT_GE(screen_row_with("Max Number"), 0);
        EXPECT_EQ(screen_row_with("last line"), -1);
        resize_screen(40, 100);
        EXPECT_EQ(frame_corner("Tolvaruna").first, 2);
        w.key(Key::Escape);
    });
    dlg.DoModal();
    EXPECT_EQ(pending_scripts(), 0);
}

TEST(TerminalWindow, TheWheelScrollsTheBoxUnderThePointerAndAClickPlacesTheCursor)
{
    std::string lines;
    for (int i = 1; i <= 40; ++i)
        lines += "row " + std::to_string(i) + "\r\n";
    look_at(&tolvaruna_resources, "Tolvaruna", [](int top, int left) {
        const int first_row = top + 10;
        const int column = left + 4;
        EXPECT_EQ(screen_text(first_row, column, 5), "row 1");
        // SGR mouse reports (1-based): wheel down twice, three lines a turn.
        const std::string at = std::to_string(column + 1) + ";" + std::to_string(first_row + 1);
        send_to_terminal("\033[<65;" + at + "M\033[<65;" + at + "M");
        EXPECT_EQ(screen_text(first_row, column, 5), "row 7");
        send_to_terminal("\033[<64;" + at + "M");
        EXPECT_EQ(screen_text(first_row, column, 5), "row 4");
        // A click on "row 5" puts the cursor there, in the box.
        const std::string below = std::to_string(column + 3) + ";" + std::to_string(first_row + 2);
        send_to_terminal("\033[<0;" + below + "M\033[<0;" + below + "m");
        send_to_terminal("X");
        EXPECT_EQ(screen_text(first_row + 1, column, 6), "roXw 5");
    }, CString(lines.c_str()));
}

TEST(TerminalWindow, TheProgressWindowShowsItsLinesWakesAndCancelsByEscapeOrCtrlC)
{
    std::unique_ptr<ProgressPeer> window =
        renderer().open_progress("Fermeda", {"Scanning /srv/\u240A", "3 entries, 10 bytes"});
    EXPECT_GE(screen_row_with(" Fermeda "), 0);
    EXPECT_GE(screen_row_with("Scanning /srv/\u240A"), 0);
    window->show_lines({"Scanning /srv/\u240A", "4 entries, 12 bytes"});
    EXPECT_GE(screen_row_with("4 entries, 12 bytes"), 0);
    EXPECT_GE(screen_row_with("[ Cancel ]"), 0);
    // Woken from another thread it stops waiting, with no wish to cancel;
    // were the wake lost, the wait would outlast the test's time limit.
    std::thread waker([&] { window->wake(); });
    EXPECT_FALSE(window->wait(std::chrono::hours(1)));
    waker.join();
    write_to_terminal("\033");
    EXPECT_TRUE(window->wait(std::chrono::hours(1)));
    window.reset();
    EXPECT_EQ(screen_row_with("[ Cancel ]"), -1);
    // Ctrl+C, which raw mode does not make an interrupt, cancels too.
    window = renderer().open_progress("Fermeda", {"Scanning /srv", "1 entry, 1 byte"});
    write_to_terminal("\x03");
    EXPECT_TRUE(window->wait(std::chrono::hours(1)));
}

namespace {

// Template 200 of the tests' own table: box 10, multi-line, without
// ES_AUTOHSCROLL (it wraps), 150 x 40 units with a border.
class WrappingBoxDialog : public CDialog {
public:
    WrappingBoxDialog() : CDialog(200) {}
};

}  // namespace

TEST(TerminalWindow, AMultiLineBoxWithoutAutoHScrollWraps)
{
    UsingResources resources(&test_resources);
    WrappingBoxDialog dlg;
    on_next_modal([](ModalWindow& w) {
        w.type_text(10, "alpha beta gamma delta epsilon zeta eta theta iota");
        // 150 units are 37 cells (37.5 rounded from the box's edges); the
        // border leaves 35 for the text: "...eta " ends the first row.
        const int first = screen_row_with("alpha beta");
        ASSERT_GE(first, 0);
        const int column = screen_column_of(first, "alpha");
        EXPECT_EQ(screen_text(first, column, 35), "alpha beta gamma delta epsilon zeta");
        EXPECT_EQ(screen_text(first + 1, column, 15), "eta theta iota ");
        EXPECT_EQ(w.text(10), "alpha beta gamma delta epsilon zeta eta theta iota");
        w.key(Key::Escape);
    });
    dlg.DoModal();
    EXPECT_EQ(pending_scripts(), 0);
}
