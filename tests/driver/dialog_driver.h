// Drives the framework's real windows from tests, on whichever renderer the
// test binary runs: the test queues a script for each modal window it
// expects (a dialog, the framework's message, the file-open dialog); the
// script runs inside that window's modal run, acts like a user (keys and
// clicks go through the renderer's own input) and reads back what the window
// shows. Scripts run in the order queued, one per window that opens. A modal
// window that opens with no script queued, or that its script leaves open,
// fails the test and is cancelled, so a faulty test ends instead of hanging;
// a script still queued when the test ends fails it too.
//
// It does not replace any part of the framework: the windows are the ones the
// programs show. Each renderer has a driver of its own behind ModalWindow
// (qt_dialog_driver.cpp for Qt, term_dialog_driver.cpp for the terminal),
// with the run_all_tests that starts that renderer.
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

namespace dialog_driver {

enum class Key { Enter, Escape, Tab, BackTab, Space, AltSpace, Down, Up };

// One modal window as a user meets it.
class ModalWindow {
public:
    virtual std::string caption() const = 0;
    // Still shown (not ended, not closed).
    virtual bool is_open() const = 0;

    // Dialog controls, by number. text: what the control shows, as UTF-8
    // (an edit box's lines joined by "\n").
    virtual std::string text(int id) const = 0;
    // Focuses the box, selects all and types utf8 ("\n" as Enter).
    virtual void type_text(int id, const std::string& utf8) = 0;
    virtual void click(int id) = 0;
    virtual bool is_visible(int id) const = 0;
    // The control number of the focused control; 0 when the focus is
    // elsewhere or on a control without a number.
    virtual int focused_id() const = 0;
    // A key pressed on the focused control.
    virtual void key(Key key) = 0;
    // Alt with a letter, as a mnemonic is pressed.
    virtual void alt_key(char letter) = 0;
    // The title bar's close box.
    virtual void close_box() = 0;
    // Opens the window's system menu (Alt+Space) and returns its entries'
    // texts, separators as "-", then closes it.
    virtual std::vector<std::string> system_menu_entries() = 0;
    // Opens the system menu and chooses the entry with this text.
    virtual void choose_system_menu(const std::string& text) = 0;

    // The framework's message: its text; press_ok answers it.
    virtual std::string message() const = 0;
    virtual void press_ok() = 0;

    // The file-open dialog.
    virtual std::string directory() const = 0;
    virtual std::vector<std::string> filters() const = 0;  // as shown, in order
    virtual std::string selected_filter() const = 0;
    virtual std::vector<std::string> listed_files() const = 0;  // names shown in the directory, sorted
    virtual void choose_file(const std::string& path) = 0;      // types the path and opens
    virtual void cancel() = 0;

protected:
    ~ModalWindow() = default;
};

// Queues a script for the next modal window that opens.
void on_next_modal(std::function<void(ModalWindow&)> script);
// The scripts queued but not run yet, which are dropped. Every test's end
// checks for 0 (fail_tests_that_leave_scripts); a test that runs rows
// checks after each.
int pending_scripts();

// For a renderer's driver: what it does for a modal window that opened.
struct OpenedWindow {
    // Before the script: until a user could act on the window.
    std::function<void()> wait_until_ready;
    // After the script, when the window may be gone.
    std::function<bool()> still_open;
    std::function<void()> cancel;
};
// The frame every modal window goes through: with no script queued the test
// fails and the window is cancelled; else the next script runs on it, and a
// window the script left open fails the test and is cancelled.
void run_script_for(ModalWindow& window, const OpenedWindow& opened);
// Called by on_next_modal when the queue was empty: the renderer's driver
// starts looking for modal windows that open.
void watch_for_modal_windows();

// For a renderer's run_all_tests, once gtest is initialised: a test that
// ends with a script still queued fails (the window it was for never
// opened), and the script is dropped, so no later test's window runs it.
void fail_tests_that_leave_scripts();

// A test binary's main: the renderer of the driver linked in, a renderer
// session, then every test.
int run_all_tests(int argc, char** argv);

}  // namespace dialog_driver
