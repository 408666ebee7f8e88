#include "term_terminal.h"

#include <curses.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cwchar>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>
#include <langinfo.h>

namespace {

// What a signal handler needs to put the terminal back: only plain data,
// written with write() and tcsetattr(), which are safe there.
int terminal_fd = -1;
termios shell_modes;
char leave_sequence[512];
std::size_t leave_length = 0;
// Whether curses holds the terminal now: not while the program is stopped,
// when the terminal is the shell's and the leave sequence would undo it.
volatile std::sig_atomic_t taken = 0;
volatile std::sig_atomic_t stop_asked = 0;
// The signal mask from before the start, and the one while waiting for
// input, which lets SIGTSTP through.
sigset_t shell_mask;
sigset_t waiting_mask;
std::terminate_handler previous_terminate = nullptr;

constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV};

// The key code curses gives the Menu key, which terminfo does not name.
constexpr int key_menu = KEY_MAX + 1;

// Shift+F10 is F22 where terminfo names the shifted keys.
constexpr std::pair<int, KeyName> named_keys[] = {
    {KEY_ENTER, KeyName::Enter}, {KEY_BTAB, KeyName::BackTab},  {KEY_BACKSPACE, KeyName::Backspace},
    {KEY_DC, KeyName::Delete},   {KEY_LEFT, KeyName::Left},     {KEY_RIGHT, KeyName::Right},
    {KEY_UP, KeyName::Up},       {KEY_DOWN, KeyName::Down},     {KEY_HOME, KeyName::Home},
    {KEY_END, KeyName::End},     {KEY_PPAGE, KeyName::PageUp},  {KEY_NPAGE, KeyName::PageDown},
    {KEY_F(10), KeyName::F10},   {KEY_F(22), KeyName::ShiftF10}, {key_menu, KeyName::Menu},
};

void restore_terminal()
{
    if (terminal_fd < 0)
        return;
    for (std::size_t done = 0; taken && done < leave_length;) {
        const ssize_t n = ::write(terminal_fd, leave_sequence + done, leave_length - done);
        if (n <= 0 && errno != EINTR)
            break;
        if (n > 0)
            done += std::size_t(n);
    }
    taken = 0;
    ::tcsetattr(terminal_fd, TCSADRAIN, &shell_modes);
}

void on_fatal_signal(int signal)
{
    restore_terminal();
    terminal_fd = -1;
    // SA_RESETHAND put the default action back; it runs once we return.
    ::raise(signal);
}

// A stop from outside (kill -TSTP) is taken at the next wait for input,
// where curses can give the terminal back in order: a stop inside the
// handler would leave curses thinking it still holds the terminal, and on
// continuing it would put the cursor back where the program started.
void on_stop_signal(int)
{
    stop_asked = 1;
}

void on_terminate()
{
    restore_terminal();
    terminal_fd = -1;
    if (previous_terminate)
        previous_terminate();
    std::abort();
}

void on_exit()
{
    restore_terminal();
}

void append_leave(const char* sequence)
{
    if (!sequence || sequence == reinterpret_cast<const char*>(-1))
        return;
    const std::size_t length = std::strlen(sequence);
    if (leave_length + length > sizeof leave_sequence)
        return;
    std::memcpy(leave_sequence + leave_length, sequence, length);
    leave_length += length;
}

void install_handlers()
{
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_fatal_signal;
    action.sa_flags = SA_RESETHAND;
    for (int signal : fatal_signals)
        ::sigaction(signal, &action, nullptr);
    // Held back except while waiting for input, which it then ends at once.
    action.sa_handler = on_stop_signal;
    action.sa_flags = 0;
    ::sigaction(SIGTSTP, &action, nullptr);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::pthread_sigmask(SIG_BLOCK, &stop, &shell_mask);
    waiting_mask = shell_mask;
    sigdelset(&waiting_mask, SIGTSTP);
    previous_terminate = std::set_terminate(on_terminate);
    static bool registered = false;
    if (!registered)
        std::atexit(on_exit);
    registered = true;
}

void remove_handlers()
{
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    for (int signal : fatal_signals)
        ::sigaction(signal, &action, nullptr);
    ::sigaction(SIGTSTP, &action, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &shell_mask, nullptr);
    std::set_terminate(previous_terminate);
}

InputEvent event_of(InputEvent::Type type)
{
    InputEvent event;
    event.type = type;
    return event;
}

const char* string_capability(const char* name)
{
    return tigetstr(const_cast<char*>(name));
}

bool alternate_screen()
{
    const char* enter = string_capability("smcup");
    return enter && enter != reinterpret_cast<const char*>(-1) && *enter;
}

// Gives the terminal back to the shell. The alternate screen is cleared
// first: a terminal that resizes its main screen from the alternate one
// (tmux) would otherwise carry rows of the dialog over into it.
void leave_curses()
{
    if (alternate_screen()) {
        clear();
        refresh();
    }
    taken = 0;
    endwin();
}

}  // namespace

Terminal::Terminal(std::FILE* in, std::FILE* out) : out_(out), in_fd_(fileno(in))
{
    const char* codeset = nl_langinfo(CODESET);
    utf8_ = codeset && std::strcmp(codeset, "UTF-8") == 0;
    terminal_fd = fileno(out);
    ::tcgetattr(terminal_fd, &shell_modes);
    // Before curses starts, so that it installs no handlers of its own for
    // these signals.
    install_handlers();
    SCREEN* screen = newterm(std::getenv("TERM"), out, in);
    screen_ = screen;
    set_term(screen);
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(50);
    mouseinterval(0);
    mousemask(BUTTON1_PRESSED | BUTTON3_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
    // Keys that not every terminal description names.
    define_key("\033[29~", key_menu);
    define_key("\033[21;2~", KEY_F(22));
    if (has_colors()) {
        start_color();
        use_default_colors();
    }
    leave_length = 0;
    append_leave("\033[?1000l\033[?1002l\033[?1006l");
    append_leave(string_capability("sgr0"));
    append_leave(string_capability("cnorm"));
    append_leave(string_capability("rmkx"));
    append_leave(alternate_screen() ? string_capability("clear") : nullptr);
    append_leave(string_capability("rmcup"));
    taken = 1;
}

Terminal::~Terminal()
{
    leave_curses();
    delscreen(static_cast<SCREEN*>(screen_));
    remove_handlers();
    ::tcsetattr(terminal_fd, TCSADRAIN, &shell_modes);
    terminal_fd = -1;
}

int Terminal::rows() const
{
    return LINES;
}

int Terminal::columns() const
{
    return COLS;
}

std::optional<InputEvent> Terminal::read(int timeout_ms, int wake_fd)
{
    for (;;) {
        if (stop_asked) {
            suspend();
            return event_of(InputEvent::Type::Redraw);
        }
        wint_t code;
        const int status = wget_wch(stdscr, &code);
        if (status != ERR) {
            if (std::optional<InputEvent> event = decode(status, unsigned(code)))
                return event;
            continue;
        }
        pollfd ready_fds[] = {{in_fd_, POLLIN, 0}, {wake_fd, POLLIN, 0}};
        timespec timeout{timeout_ms / 1000, long(timeout_ms % 1000) * 1000000};
        const int ready = ::ppoll(ready_fds, wake_fd < 0 ? 1 : 2, timeout_ms < 0 ? nullptr : &timeout, &waiting_mask);
        if (ready == 0 || (ready < 0 && errno != EINTR) || (wake_fd >= 0 && ready_fds[1].revents))
            return std::nullopt;
        // A terminal that has gone away ends the program as its hangup does.
        if (ready > 0 && !(ready_fds[0].revents & POLLIN))
            ::raise(SIGHUP);
    }
}

void Terminal::suspend()
{
    stop_asked = 0;
    leave_curses();
    // Stopped as the shell's own Ctrl+Z stops a program, so that it says so.
    struct sigaction action {};
    struct sigaction ours {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    ::sigaction(SIGTSTP, &action, &ours);
    ::raise(SIGTSTP);
    sigset_t held;
    ::pthread_sigmask(SIG_SETMASK, &waiting_mask, &held);
    ::pthread_sigmask(SIG_SETMASK, &held, nullptr);
    ::sigaction(SIGTSTP, &ours, nullptr);
    // Continued: curses takes the terminal again where the shell left the
    // cursor, which is where it goes back to on the way out.
    taken = 1;
    refresh();
    invalidate();
}

void Terminal::invalidate()
{
    clearok(curscr, TRUE);
}

void Terminal::copy_to_clipboard(std::string_view utf8)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string sequence = "\033]52;c;";
    for (std::size_t i = 0; i < utf8.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, utf8.size() - i);
        unsigned bits = 0;
        for (std::size_t k = 0; k < 3; ++k)
            bits = (bits << 8) | (k < n ? static_cast<unsigned char>(utf8[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            sequence += k <= n ? digits[(bits >> (18 - 6 * k)) & 0x3F] : '=';
    }
    sequence += '\a';
    std::fwrite(sequence.data(), 1, sequence.size(), out_);
    std::fflush(out_);
}

std::optional<InputEvent> Terminal::decode(int status, unsigned code)
{
    InputEvent event;
    if (status == KEY_CODE_YES) {
        switch (code) {
        case KEY_RESIZE: return event_of(InputEvent::Type::Resize);
        case KEY_MOUSE: {
            MEVENT mouse;
            if (getmouse(&mouse) != OK)
                return std::nullopt;
            event.row = mouse.y;
            event.column = mouse.x;
            if (mouse.bstate & BUTTON1_PRESSED)
                event.type = InputEvent::Type::Click;
            else if (mouse.bstate & BUTTON3_PRESSED)
                event.type = InputEvent::Type::RightClick;
            else if (mouse.bstate & BUTTON4_PRESSED)
                event.type = InputEvent::Type::WheelUp;
            else if (mouse.bstate & BUTTON5_PRESSED)
                event.type = InputEvent::Type::WheelDown;
            else
                return std::nullopt;
            return event;
        }
        default:
            for (const auto& [curses_code, name] : named_keys) {
                if (int(code) == curses_code) {
                    event.key = name;
                    return event;
                }
            }
            return std::nullopt;
        }
    }
    // Alt+key arrives as Escape and the key at once.
    if (code == 27) {
        wint_t next;
        const int more = wget_wch(stdscr, &next);
        // Escape pressed twice is two Escapes, not Alt+Escape.
        // A resize that landed right behind it leaves the Escape alone too,
        // or a loaded machine would lose the key.
        const bool resize = more == KEY_CODE_YES && next == KEY_RESIZE;
        if (more == ERR || (more == OK && next == 27) || resize) {
            if (more == OK)
                unget_wch(next);
            else if (resize)
                ungetch(KEY_RESIZE);
            event.key = KeyName::Escape;
            return event;
        }
        std::optional<InputEvent> inner = decode(more, unsigned(next));
        if (inner)
            inner->alt = true;
        return inner;
    }
    switch (code) {
    case '\r':
    case '\n': event.key = KeyName::Enter; return event;
    case '\t': event.key = KeyName::Tab; return event;
    case 8:
    case 127: event.key = KeyName::Backspace; return event;
    }
    if (code < 0x20) {
        event.ctrl = true;
        event.text = char('a' + code - 1);
        return event;
    }
    // Curses hands a character as a wide character of the locale.
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t length = std::wcrtomb(bytes, wchar_t(code), &state);
    if (length == std::size_t(-1))
        return std::nullopt;
    event.text.assign(bytes, length);
    return event;
}
