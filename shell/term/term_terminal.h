// Terminal: curses started on a pair of streams (standard input and output,
// or a test's pseudo-terminal), in raw mode with the keypad and the mouse,
// and put back exactly as it was found on every way out: the end of the
// session, exit(), an uncaught exception, SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGABRT, SIGSEGV; and on a stop (suspend(), or SIGTSTP, which is taken at
// the next wait for input and then reported as a redraw), after which it is
// taken again where the shell left the cursor. Leaving, it clears the
// alternate screen, so that nothing of it can reach the main one. One at a
// time.
//
// It turns what the terminal sends into input events; it knows nothing of
// dialogs.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

enum class KeyName {
    Character,  // text holds it
    Enter,
    Escape,
    Tab,
    BackTab,
    Backspace,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    F10,
    ShiftF10,
    Menu,
};

struct InputEvent {
    enum class Type { Key, Click, RightClick, WheelUp, WheelDown, Resize, Redraw };
    Type type = Type::Key;
    KeyName key = KeyName::Character;
    std::string text;  // a Character key's UTF-8; a Ctrl key's lower-case letter
    bool alt = false;
    bool ctrl = false;
    int row = 0;  // a click's or the wheel's cell
    int column = 0;
};

class Terminal {
public:
    // Whether curses can draw on out as TERM describes it: a known terminal
    // type that can move the cursor. Else the reason, for the user.
    static std::optional<std::string> unusable(std::FILE* out);

    Terminal(std::FILE* in, std::FILE* out);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Whether the locale's encoding is UTF-8: else only ASCII is shown.
    bool utf8() const { return utf8_; }
    int rows() const;
    int columns() const;

    // The next input. Waits at most timeout_ms (-1: for ever), and no longer
    // than until wake_fd (when not -1) can be read; nothing when no input
    // came. A stop asked for by SIGTSTP stops here, and gives Redraw once
    // continued.
    std::optional<InputEvent> read(int timeout_ms, int wake_fd = -1);
    // Stops the program as Ctrl+Z does in a shell; returns once continued,
    // with the next draw repainting every cell.
    void suspend();
    // Puts the text into the terminal's clipboard (OSC 52), where the
    // terminal takes it.
    void copy_to_clipboard(std::string_view utf8);
    // Makes the next draw repaint every cell.
    void invalidate();

private:
    std::optional<InputEvent> decode(int status, unsigned code);

    std::FILE* out_;
    int in_fd_;
    bool utf8_;
    void* screen_;  // SCREEN*, kept out of this header
};
