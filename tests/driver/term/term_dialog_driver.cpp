// The dialog driver on the terminal renderer: the renderer draws on a
// pseudo-terminal whose other end feeds a virtual screen (libvterm), and
// keys and mouse clicks reach it as the bytes a terminal sends. A script
// reads back what a person would see, cell by cell; an edit box's whole
// text it takes as a person does, by Ctrl+A and Ctrl+C into the clipboard
// (OSC 52). Input goes through a pipe, so the driver knows when every byte
// it sent has been taken.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cwchar>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "dialog_driver.h"
#include "renderer.h"
#include "resources.h"
#include "shown_text.h"
#include "term_dialog_window.h"
#include "term_renderer.h"
#include "term_screen_access.h"
#include "win_app.h"
#include "window_constants.h"

namespace dialog_driver {

namespace {

// The starting size only; VirtualTerminal keeps the current one in rows_ and columns_, which
// resize changes.
constexpr int screen_rows = 40;
constexpr int screen_columns = 100;

// The locale is UTF-8 (run_all_tests sets it).
std::string utf8_of(std::uint32_t code)
{
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    // Converts one code point by the current locale: U+250C becomes the three bytes E2 94 8C. A
    // code the locale cannot encode becomes "?".
    const std::size_t length = std::wcrtomb(bytes, wchar_t(code), &state);
    return length == std::size_t(-1) ? std::string("?") : std::string(bytes, length);
}

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    // For "  ab c " the first non-space is at 2 and the last at 5, so 5 - 2 + 1 = 4 bytes are
    // kept: "ab c".
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string base64_decoded(const std::string& text)
{
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const std::size_t value = digits.find(c);
        // Skips the "=" padding and anything else outside the alphabet.
        if (value == std::string::npos)
            continue;
        bits = (bits << 6) | unsigned(value);
        count += 6;
        // Each digit adds six bits and a byte leaves once eight are there. "QUI=" gives counts of
        // 6, 12 and 10: "A" leaves at 12, "B" at 10, and the two bits left over are dropped.
        if (count >= 8) {
            count -= 8;
            out += char((bits >> count) & 0xFF);
        }
    }
    return out;
}

// The far end of the pseudo-terminal: a virtual screen, fed by a thread so
// that the renderer never blocks on a full terminal.
class VirtualTerminal {
public:
    VirtualTerminal()
    {
        winsize size{screen_rows, screen_columns, 0, 0};
        if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
            std::abort();
        int input[2];
        if (::pipe(input) != 0)
            std::abort();
        key_writer_ = input[1];
        in_ = ::fdopen(input[0], "r");
        // out_ wraps the same descriptor that settle writes its markers to directly, so the two
        // have to be kept in order by flushing.
        out_ = ::fdopen(slave_, "w");
        vterm_ = vterm_new(screen_rows, screen_columns);
        vterm_set_utf8(vterm_, 1);
        screen_ = vterm_obtain_screen(vterm_);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
        // Started last, because the thread uses the screen and descriptors set up above from its
        // first read.
        reader_ = std::thread([this] { read_output(); });
    }

    std::FILE* in() const { return in_; }
    std::FILE* out() const { return out_; }

    void send(const std::string& bytes)
    {
        // write may take only part of the bytes, so the rest is sent in further rounds.
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(key_writer_, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                std::abort();
            done += std::size_t(n);
        }
    }

    // Input the renderer has not read yet.
    bool input_pending() const
    {
        // Counts bytes still in the pipe. Bytes the renderer has read but not yet acted on are not
        // included.
        int pending = 0;
        ::ioctl(fileno(in_), FIONREAD, &pending);
        return pending > 0;
    }

    // Waits until everything written to the terminal so far is on the
    // screen: a marker sent after it has come through.
    void settle()
    {
        // The marker bypasses the stdio buffer, so buffered output has to leave first or the
        // marker would overtake it.
        std::fflush(out_);
        std::unique_lock lock(mutex_);
        const unsigned wanted = ++marker_sent_;
        const std::string marker = "\033]7770;" + std::to_string(wanted) + "\a";
        // The reader needs this mutex to take output in. Holding it during a write to a full
        // terminal would leave both threads waiting for each other.
        lock.unlock();
        if (::write(slave_, marker.data(), marker.size()) != ssize_t(marker.size()))
            std::abort();
        lock.lock();
        // Marker numbers only grow, so a later marker also proves that this one's output arrived.
        // The predicate covers a marker that came in before the wait began.
        arrived_.wait(lock, [&] { return marker_seen_ >= wanted; });
    }

    void resize(int rows, int columns)
    {
        // The reader thread feeds the same vterm, so its size may change only under the lock.
        std::lock_guard lock(mutex_);
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
        ::ioctl(master_, TIOCSWINSZ, &size);
        vterm_set_size(vterm_, rows, columns);
        rows_ = rows;
        columns_ = columns;
    }

    // Returns the text of up to width cells as UTF-8. Cells outside the screen add nothing, so the
    // result can be shorter than width, and a row off the screen gives an empty string.
    std::string row_text(int row, int column, int width)
    {
        std::lock_guard lock(mutex_);
        std::string text;
        for (int c = column; c < column + width && c < columns_; ++c) {
            VTermScreenCell cell;
            if (row < 0 || row >= rows_ || c < 0 || !vterm_screen_get_cell(screen_, VTermPos{row, c}, &cell))
                continue;
            // A cell never written to has no character and reads as a space, which keeps later
            // text in its column.
            if (cell.chars[0] == 0) {
                text += ' ';
                continue;
            }
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
                text += utf8_of(cell.chars[i]);
            // A wide character covers two cells, and the second holds no text of its own.
            if (cell.width == 2)
                ++c;
        }
        return text;
    }

    bool underlined(int row, int column)
    {
        std::lock_guard lock(mutex_);
        VTermScreenCell cell;
        // False for a position outside the screen, where there is no cell to read.
        return vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell) && cell.attrs.underline;
    }

    // Reverse or bold: how the focus is marked.
    bool marked(int row, int column)
    {
        std::lock_guard lock(mutex_);
        VTermScreenCell cell;
        return vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell) && (cell.attrs.reverse || cell.attrs.bold);
    }

    // Row and column count from 0, as in row_text.
    std::pair<int, int> cursor()
    {
        std::lock_guard lock(mutex_);
        VTermPos position;
        vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
        return {position.row, position.col};
    }

    // What the last OSC 52 put into the clipboard.
    std::string clipboard()
    {
        std::lock_guard lock(mutex_);
        return clipboard_;
    }

private:
    void read_output()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            // Ends the thread when the terminal is closed or reading fails.
            if (n <= 0)
                return;
            // Drawing and scanning share one lock, so a settle woken by a marker cannot look at
            // the screen before the output ahead of that marker is on it.
            std::lock_guard lock(mutex_);
            vterm_input_write(vterm_, buffer, std::size_t(n));
            scan(buffer, std::size_t(n));
        }
    }

    // Operating system commands (ESC ] ... BEL) are read here as well: the
    // markers and the clipboard.
    void scan(const char* bytes, std::size_t length)
    {
        // A command may be split between two reads, so the state lives in members and not in
        // locals. ESC ] 7770;3 BEL leaves "7770;3" in command_ and then calls finish_command.
        for (std::size_t i = 0; i < length; ++i) {
            const char c = bytes[i];
            if (in_command_) {
                if (c == '\a') {
                    in_command_ = false;
                    finish_command();
                } else {
                    command_ += c;
                }
            } else if (after_escape_ && c == ']') {
                in_command_ = true;
                command_.clear();
            }
            after_escape_ = c == '\033';
        }
    }

    void finish_command()
    {
        // rfind with position 0 tests for a prefix. Both prefixes are five characters long, hence
        // substr(5): "7770;3" sets marker_seen_ to 3. Other commands are ignored.
        if (command_.rfind("7770;", 0) == 0) {
            marker_seen_ = unsigned(std::stoul(command_.substr(5)));
            arrived_.notify_all();
        } else if (command_.rfind("52;c;", 0) == 0) {
            clipboard_ = base64_decoded(command_.substr(5));
        }
    }

    int rows_ = screen_rows;
    int columns_ = screen_columns;
    int master_ = -1;
    int slave_ = -1;
    int key_writer_ = -1;
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    std::thread reader_;
    // Guards the vterm and its screen, the size, the marker counts and the clipboard, which the
    // reader thread shares with the test's thread. The three members that follow a command's
    // progress belong to the reader alone.
    std::mutex mutex_;
    std::condition_variable arrived_;
    unsigned marker_sent_ = 0;
    unsigned marker_seen_ = 0;
    bool after_escape_ = false;
    bool in_command_ = false;
    std::string command_;
    std::string clipboard_;
};

// run_all_tests sets this and term_screen before the first test; the functions below rely on both.
VirtualTerminal* terminal = nullptr;
TermScreen* term_screen = nullptr;
// What to do with the next menu that waits for input: with_menu sets it and on_idle calls it.
std::function<void(TermLayer&)> on_menu;

// Hands the renderer every byte sent, then waits for the screen.
void pump()
{
    // One dispatch need not empty the pipe, so this goes on until the renderer has read it all.
    while (terminal->input_pending())
        term_screen->dispatch_next(0);
    terminal->settle();
}

std::string mouse_click(int row, int column)
{
    // The terminal's mouse report counts from 1 and puts the column first, and M is the press, m
    // the release. Row 4, column 9 gives "\033[<0;10;5M\033[<0;10;5m".
    const std::string at = std::to_string(column + 1) + ";" + std::to_string(row + 1);
    return "\033[<0;" + at + "M\033[<0;" + at + "m";
}

// A control's cells on the screen.
struct Place {
    // Screen coordinates counted from 0, with the layer's origin already added.
    int row, column, height, width;
};

// Wraps any layer that waits for input. Only a TermDialogWindow has a template of controls; for
// other layers window_ and dialog_ are null, the numbered controls cannot be found, and the
// remaining methods read the layer from its cells.
class TermModalWindow final : public ModalWindow {
public:
    explicit TermModalWindow(TermLayer& layer)
        : layer_(layer), window_(dynamic_cast<TermDialogWindow*>(&layer)),
          dialog_(window_ ? &window_->dialog_template() : nullptr)
    {
    }

    std::string caption() const override
    {
        const std::string top = row(0);
        // The title bar: icon, caption, close box among the frame's lines.
        static const std::string marks[] = {"\u250C", "\u2500", "\u2510", "\u25C6", "[x]"};
        std::string plain;
        for (std::size_t i = 0; i < top.size();) {
            // The marks are several bytes long, so each is compared whole at the current byte and
            // becomes a single space; other bytes are copied one by one. The trim then removes the
            // spaces around the caption.
            const auto mark = std::find_if(std::begin(marks), std::end(marks),
                                           [&](const std::string& m) { return top.compare(i, m.size(), m) == 0; });
            if (mark == std::end(marks)) {
                plain += top[i++];
            } else {
                plain += ' ';
                i += mark->size();
            }
        }
        return trimmed(plain);
    }

    bool is_open() const override { return term_screen->shows(layer_); }

    std::string text(int id) const override
    {
        const ControlTemplate* control = find(id);
        if (!control)
            return {};
        if (std::string(control->window_class) == "edit") {
            // As a person takes a box's text: select all, copy, and put the
            // focus back where it was.
            const int before = focused_id();
            // The click moves the focus to the box, and Ctrl+A and Ctrl+C, bytes 1 and 3, act on
            // whatever has it.
            send_click(*control);
            send(std::string("\x01\x03", 2));
            // send returns only after the screen has settled, so the copied text has already come
            // through.
            const std::string copied = terminal->clipboard();
            // Nothing to go back to when no numbered control had the focus or the box had it
            // already.
            if (before && before != id)
                refocus(before);
            return copied;
        }
        // Where the renderer says the text is, as a person reads it there.
        const CellRect r = window_->text_cells(index_of(*control));
        // text_cells counts from the window's corner, so the layer's origin is added.
        return trimmed(terminal->row_text(layer_.origin_row + r.row, layer_.origin_column + r.column, r.width));
    }

    void type_text(int id, const std::string& utf8) override
    {
        const ControlTemplate* control = find(id);
        if (!control)
            return;
        send_click(*control);
        // Ctrl+A first, so that what is typed replaces the old contents.
        std::string keys = "\x01";
        for (char c : utf8)
            keys += c == '\n' ? '\r' : c;
        send(keys);
    }

    void click(int id) override
    {
        if (const ControlTemplate* control = find(id))
            send_click(*control);
    }

    bool is_visible(int id) const override
    {
        const ControlTemplate* control = find(id);
        // Takes both the style bit and something drawn in the control's middle row; a blank row
        // counts as not visible.
        return control && (control->style & WS_VISIBLE) && !trimmed(row_of(*control)).empty();
    }

    int focused_id() const override
    {
        // The cursor stands for the focus: the first visible control whose cells contain it is the
        // answer, with the right and bottom edges excluded.
        const auto [row, column] = terminal->cursor();
        for (const ControlTemplate& control : dialog_->controls) {
            const Place p = place(control);
            if ((control.style & WS_VISIBLE) && row >= p.row && row < p.row + p.height && column >= p.column &&
                column < p.column + p.width)
                return control.id == -1 ? 0 : control.id;
        }
        return 0;
    }

    void key(Key key) override
    {
        switch (key) {
        case Key::Enter: send("\r"); break;
        // ESC also begins the longer sequences. send empties the pipe after it, so no later key is
        // joined to this one.
        case Key::Escape: send("\033"); break;
        case Key::Tab: send("\t"); break;
        case Key::BackTab: send("\033[Z"); break;
        case Key::Space: send(" "); break;
        case Key::AltSpace: send("\033 "); break;
        // The arrows use the ESC O form, which the xterm terminfo entry lists for its cursor keys.
        case Key::Down: send("\033OB"); break;
        case Key::Up: send("\033OA"); break;
        }
    }

    void alt_key(char letter) override { send(std::string("\033") + letter); }

    // Clicks the third cell from the right end of the top row: at a width of 40, offset 37.
    void close_box() override { send(mouse_click(layer_.origin_row, layer_.origin_column + layer_.width() - 3)); }

    std::vector<std::string> system_menu_entries() override
    {
        std::vector<std::string> entries;
        with_menu([&](TermLayer& menu) {
            // Read before the Escape, since the menu is on the screen only until then.
            entries = menu_entries(menu);
            send("\033");
        });
        return entries;
    }

    void choose_system_menu(const std::string& text) override
    {
        with_menu([&](TermLayer& menu) {
            const std::vector<std::string> entries = menu_entries(menu);
            const auto at = std::find(entries.begin(), entries.end(), text);
            if (at == entries.end()) {
                ADD_FAILURE() << "no system menu entry \"" << text << '"';
                send("\033");
                return;
            }
            // The extra 1 skips the menu's top frame. Separators keep their place in entries as
            // "-", so an index is also a row: index 2 is clicked at origin_row + 3.
            send(mouse_click(menu.origin_row + 1 + int(at - entries.begin()), menu.origin_column + 2));
        });
    }

    std::string message() const override
    {
        std::string text;
        // Leaves out the title row and the last three rows. With a height of 8, rows 1 to 4 are
        // read, and blank ones stay as empty lines.
        for (int r = 1; r < layer_.height() - 3; ++r) {
            const std::string line = trimmed(terminal->row_text(layer_.origin_row + r, layer_.origin_column + 1,
                                                                layer_.width() - 2));
            text += (r > 1 ? "\n" : "") + line;
        }
        return text;
    }

    void press_ok() override { send("\r"); }

    // The directory as it shows, over as many rows as it takes.
    std::string directory() const override
    {
        std::string shown = after_label("Look in:");
        // A long path runs on below its label. Rows are joined without a separator until one
        // begins with the corner of the frame around the list.
        for (int r = label_row("Look in:") + 1; r < layer_.origin_row + layer_.height(); ++r) {
            if (terminal->row_text(r, layer_.origin_column + 1, 1) == "\u250C")
                break;
            shown += trimmed(terminal->row_text(r, layer_.origin_column + 11, layer_.width() - 13));
        }
        return shown;
    }

    std::vector<std::string> filters() const override
    {
        std::vector<std::string> shown{selected_filter()};
        // As a person reads a list that shows one entry: step through it
        // until it comes round again.
        for (int i = 0; i < 16; ++i) {
            send(mouse_click(label_row("Files of type:"), layer_.origin_column + 20));
            const std::string next = selected_filter();
            if (next == shown.front())
                break;
            shown.push_back(next);
        }
        return shown;
    }

    std::string selected_filter() const override
    {
        std::string value = after_label("Files of type:");
        // "< All files >" has 13 bytes, so 9 are kept from position 2: "All files". The minimum of
        // 4 keeps the two ends from overlapping, as they would in "< >".
        if (value.size() >= 4 && value.rfind("< ", 0) == 0 && value.substr(value.size() - 2) == " >")
            value = value.substr(2, value.size() - 4);
        return value;
    }

    std::vector<std::string> listed_files() const override
    {
        std::vector<std::string> files;
        const int first = label_row("Look in:") + 2;
        const int last = label_row("File name:") - 2;
        // Only rows between the list's frame lines are read. With the labels on rows 3 and 15
        // these are rows 5 to 12.
        for (int r = first; r < last; ++r) {
            const std::string entry = trimmed(
                terminal->row_text(r, layer_.origin_column + 2, layer_.width() - 5));
            if (entry.empty() || entry == "../")
                continue;
            // A directory shows with a trailing slash, which is dropped: "src/" is returned as
            // "src".
            files.push_back(entry.back() == '/' ? entry.substr(0, entry.size() - 1) : entry);
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // A name with control characters cannot be typed: a person picks it
    // from the list, where it shows on one line, with two clicks.
    void choose_file(const std::string& path) override
    {
        const std::size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // The cast matters where char is signed: bytes of UTF-8 text would be negative there and
        // count as control characters.
        if (std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
            send(mouse_click(label_row("File name:"), layer_.origin_column + 18));
            send("\x01" + path + "\r");
            return;
        }
        // The list shows such a name in its escaped form, so that is what the screen is searched
        // for. The topmost row containing it is taken.
        const int row = screen_row_with(shown_text(name.data(), int(name.size()), false));
        if (row < 0) {
            ADD_FAILURE() << "the file-open dialog does not list " << path;
            return;
        }
        send(mouse_click(row, layer_.origin_column + 3));
        send(mouse_click(row, layer_.origin_column + 3));
    }

    void cancel() override { send("\033"); }

private:
    // Const because methods that only read for the script, such as text and filters, need input to
    // get their answer.
    void send(const std::string& bytes) const
    {
        terminal->send(bytes);
        pump();
    }

    // Opens the system menu and acts on it from inside its run.
    void with_menu(const std::function<void(TermLayer&)>& act)
    {
        bool opened = false;
        on_menu = [&](TermLayer& menu) {
            opened = true;
            on_menu = nullptr;
            act(menu);
        };
        // The menu opens and waits inside this call, and on_idle passes it to the handler above.
        send("\033 ");
        // If no menu opened the handler is still set. It refers to locals of this call, so it must
        // not stay for a later menu.
        on_menu = nullptr;
        if (!opened)
            ADD_FAILURE() << "Alt+Space opened no system menu";
    }

    // The entries as their texts are given: the underlined mnemonic marked
    // with "&" again, an ampersand doubled.
    static std::vector<std::string> menu_entries(const TermLayer& menu)
    {
        std::vector<std::string> entries;
        for (int r = 1; r < menu.height() - 1; ++r) {
            const int row = menu.origin_row + r;
            std::string entry;
            for (int c = menu.origin_column + 1; c < menu.origin_column + menu.width() - 1; ++c) {
                // Taken cell by cell, because underlining is known only for a single cell.
                const std::string cell = terminal->row_text(row, c, 1);
                // "Close" with its C underlined becomes "&Close", and a shown "A&B" becomes
                // "A&&B".
                entry += terminal->underlined(row, c) ? "&" + cell : cell == "&" ? "&&" : cell;
            }
            entry = trimmed(entry);
            entries.push_back(entry.find("\u2500") != std::string::npos ? "-" : entry);
        }
        return entries;
    }

    std::string row(int r) const
    {
        return terminal->row_text(layer_.origin_row + r, layer_.origin_column, layer_.width());
    }

    int label_row(const std::string& label) const
    {
        for (int r = 0; r < layer_.height(); ++r) {
            if (row(r).find(label) != std::string::npos)
                return layer_.origin_row + r;
        }
        ADD_FAILURE() << "no \"" << label << "\" shown";
        // The failure does not end the script, so callers still get a row that lies on the window.
        return layer_.origin_row;
    }

    std::string after_label(const std::string& label) const
    {
        const std::string line = terminal->row_text(label_row(label), layer_.origin_column + 1, layer_.width() - 2);
        const std::size_t at = line.find(label);
        return at == std::string::npos ? std::string() : trimmed(line.substr(at + label.size()));
    }

    const ControlTemplate* find(int id) const
    {
        // Layers that are not dialogs have no template, so any number fails the test there.
        if (dialog_) {
            for (const ControlTemplate& control : dialog_->controls) {
                if (control.id == id)
                    return &control;
            }
        }
        ADD_FAILURE() << "no control " << id << " in \"" << caption() << '"';
        return nullptr;
    }

    // Works from the address, so control has to be the element inside dialog_->controls, as find
    // returns it, and not a copy.
    int index_of(const ControlTemplate& control) const { return int(&control - dialog_->controls.data()); }

    // Where the renderer put the control: the driver has to know where to
    // click, as a person sees it.
    Place place(const ControlTemplate& control) const
    {
        const CellRect r = window_->control_cells(index_of(control));
        return {layer_.origin_row + r.row, layer_.origin_column + r.column, r.height, r.width};
    }

    std::string row_of(const ControlTemplate& control) const
    {
        const Place p = place(control);
        // The middle row: a height of 3 gives offset 1, a height of 1 or 2 gives 0. send_click
        // aims at the same row.
        return terminal->row_text(p.row + (p.height - 1) / 2, p.column, p.width);
    }

    void send_click(const ControlTemplate& control) const
    {
        const Place p = place(control);
        // Two cells in from the left, or the last cell of a narrower control: a width of 2 gives
        // offset 1.
        send(mouse_click(p.row + (p.height - 1) / 2, p.column + std::min(2, p.width - 1)));
    }

    // Back to a control without clicking it (a click would press a
    // button): Tab until the cursor is on it.
    void refocus(int id) const
    {
        // Bounded by the number of controls, so a control that Tab never reaches cannot keep the
        // loop going.
        for (std::size_t i = 0; i <= dialog_->controls.size() && focused_id() != id; ++i)
            send("\t");
    }

    TermLayer& layer_;
    const TermDialogWindow* window_;
    const DialogTemplate* dialog_;
};

void cancel(TermLayer& layer)
{
    // The layer may have gone already, and an Escape sent then would reach whatever window is
    // below it.
    if (term_screen->shows(layer)) {
        terminal->send("\033");
        pump();
    }
}

// The renderer calls this when a layer is about to wait for input, and it is where scripts start.
// A script thus runs inside the wait of its own window, and windows it opens come back here in
// turn.
void on_idle(TermLayer& waiting, bool first_wait)
{
    // Everything the layer has drawn has to be on the virtual screen before a script reads it.
    terminal->settle();
    // Menus take no script from the queue; they belong to the script that opened them.
    if (waiting.kind() == LayerKind::Menu) {
        if (on_menu)
            on_menu(waiting);
        return;
    }
    // A window waits again after the keys it is sent. Going on then would use up a script meant
    // for another window.
    if (!first_wait)
        return;
    TermModalWindow window(waiting);
    // No wait_until_ready is needed, since a layer that waits for input can already be acted on.
    run_script_for(window, {nullptr, [&] { return term_screen->shows(waiting); }, [&] { cancel(waiting); }});
}

}  // namespace

std::string screen_text(int row, int column, int width)
{
    terminal->settle();
    return terminal->row_text(row, column, width);
}

int screen_row_with(const std::string& text)
{
    terminal->settle();
    // The bounds of 200 rows and 400 columns go beyond the starting screen; row_text gives nothing
    // for cells outside it, so the surplus is harmless.
    for (int row = 0; row < 200; ++row) {
        if (terminal->row_text(row, 0, 400).find(text) != std::string::npos)
            return row;
    }
    return -1;
}

int screen_column_of(int row, const std::string& text)
{
    // Columns are cells: count the cells before the text.
    for (int column = 0; column < 400; ++column) {
        // The size in bytes serves as a width in cells. It is large enough, as a character takes
        // no more cells than bytes, and the prefix test ignores what follows. The screen is not
        // settled here, so an earlier call has to have done it.
        if (terminal->row_text(row, column, int(text.size())).rfind(text, 0) == 0)
            return column;
    }
    return -1;
}

bool screen_marked(int row, int column)
{
    terminal->settle();
    return terminal->marked(row, column);
}

void write_to_terminal(const std::string& bytes)
{
    // Only queues the bytes: they stay in the pipe until something dispatches them, whereas
    // send_to_terminal has them handled before it returns.
    terminal->send(bytes);
}

void send_to_terminal(const std::string& bytes)
{
    terminal->send(bytes);
    pump();
}

// The kernel tells the terminal's foreground processes of a resize by
// SIGWINCH; this process is not one, so it is told directly.
void resize_screen(int rows, int columns)
{
    // The new size has to be in place before the signal, because the renderer asks for it in
    // response.
    terminal->resize(rows, columns);
    ::raise(SIGWINCH);
    // Gives the renderer a turn to take up the signal and redraw, and the settle then waits for
    // that output.
    term_screen->dispatch_next(0);
    terminal->settle();
}

// Nothing to start: the idle handler set in run_all_tests is told of each layer that waits.
void watch_for_modal_windows() {}

int run_all_tests(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    fail_tests_that_leave_scripts();
    // utf8_of depends on this locale for its conversions.
    std::setlocale(LC_ALL, "C.UTF-8");
    ::setenv("TERM", "xterm-256color", 1);
    // Lives to the end of the process, its reader with it.
    terminal = new VirtualTerminal;
    // TERM is set by now, so the renderer starts with a known terminal type whatever the user's
    // session has.
    auto renderer = std::make_unique<TermRenderer>(terminal->in(), terminal->out());
    // Taken before the renderer moves into the session. Moving the unique_ptr does not move the
    // object, so the pointer stays valid while the session lives.
    term_screen = &renderer->screen();
    term_screen->set_idle_handler(on_idle);
    RendererSession session(std::move(renderer));
    return RUN_ALL_TESTS();
}

}  // namespace dialog_driver
