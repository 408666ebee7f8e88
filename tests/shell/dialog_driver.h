// Drives the framework's real windows from tests, headless: the test queues a
// script for each modal window it expects (a dialog, the framework's message,
// the file-open dialog); the script runs inside that window's modal run,
// acts like a user (keys and clicks go through the toolkit's event delivery)
// and reads back what the window shows. Scripts run in the order queued, one
// per window that opens. A modal window that opens with no script queued, or
// that its script leaves open, fails the test and is cancelled, so a faulty
// test ends instead of hanging.
//
// It does not replace any part of the framework: the windows are the ones the
// programs show.
//
//     on_next_modal([](ModalWindow& w) {
//         w.type_text(1003, "abc");
//         on_next_modal([](ModalWindow& box) {
//             EXPECT_EQ(box.message(), "Please enter an integer.");
//             box.press_ok();
//         });
//         w.click(1000);
//         w.key(Key::Escape);
//     });
//     EXPECT_EQ(dlg.DoModal(), IDCANCEL);
#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace dialog_driver {

enum class Key { Enter, Escape, Tab, BackTab, Space, AltSpace, Down, Up };

class ModalWindow {
public:
    explicit ModalWindow(QWidget* window) : window_(window) {}

    std::string caption() const;
    // Still shown (not ended, not closed).
    bool is_open() const;

    // Dialog controls, by number. text: what the control shows, as UTF-8
    // (an edit box's lines joined by "\n").
    std::string text(int id) const;
    // Focuses the box, selects all and types utf8 ("\n" as Enter).
    void type_text(int id, const std::string& utf8);
    void click(int id);
    bool is_visible(int id) const;
    // The control number of the focused control; 0 when the focus is
    // elsewhere or on a control without a number.
    int focused_id() const;
    // A key pressed on the focused control.
    void key(Key key);
    // The title bar's close box.
    void close_box();
    // Opens the window's system menu (Alt+Space) and returns its entries'
    // texts, separators as "-", then closes it.
    std::vector<std::string> system_menu_entries();
    // A right click at x, y of the client area: the entries of the system
    // menu it opens, or none when the click falls on a control.
    std::vector<std::string> right_click_menu_entries(int x, int y);
    // Opens the system menu and chooses the entry with this text.
    void choose_system_menu(const std::string& text);

    // The framework's message: its text; press_ok answers it.
    std::string message() const;
    void press_ok();

    // The file-open dialog.
    std::string directory() const;
    std::vector<std::string> filters() const;     // as shown, in order
    std::string selected_filter() const;
    std::vector<std::string> listed_files() const;  // names shown in the directory, sorted
    void choose_file(const std::string& path);    // types the path and opens
    void cancel();

    QWidget* widget() const { return window_; }

private:
    QWidget* window_;
};

// Queues a script for the next modal window that opens.
void on_next_modal(std::function<void(ModalWindow&)> script);
// The scripts queued but not run yet, which are dropped (a test checks for 0
// at its end, so a window that never opened fails it).
int pending_scripts();

// A test binary's main: the offscreen platform, a renderer session, then
// every test.
int run_all_tests(int argc, char** argv);

}  // namespace dialog_driver
