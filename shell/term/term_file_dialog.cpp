/*
 * Runs a modal file-open dialog in terminal cells and returns the chosen path, or nothing when it
 * is cancelled. run_file_dialog() feeds events to handle(), which sends keys to the part in focus
 * and clicks to the part under them. Confirming a name ends in accept(), which enters a directory,
 * lists by a pattern or settles chosen_. list_entries() rebuilds the listing and resets the
 * selection, so it has to run after directory_, filter_ or pattern_override_ changes. Rows are
 * computed from the height of the path and of the list, which keeps drawing, cursor and clicks in
 * step.
 */
#include "term_file_dialog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "file_dialog_request.h"
#include "file_name_rules.h"
#include "shown_text.h"
#include "term_cell_text.h"
#include "term_edit_model.h"
#include "term_message_box.h"

namespace {

namespace fs = std::filesystem;

// name goes into paths and pattern matching, shown only to the screen and the name line. The "/"
// after a directory is added when drawing and is part of neither.
struct Entry {
    std::string name;  // bytes, as the directory holds them
    std::string shown;
    bool directory;
};

// An event with nothing but the key set, so that a click can reuse the key handlers.
InputEvent key_event(KeyName key)
{
    InputEvent event;
    event.key = key;
    return event;
}

std::string shown_name(const std::string& bytes)
{
    return shown_text(bytes.data(), int(bytes.size()), false);
}

class FileDialogLayer final : public TermLayer {
public:
    FileDialogLayer(TermScreen& screen, const OpenFileRequest& request)
        : screen_(screen), request_(request), utf8_(screen.terminal().utf8()), name_(false, false, utf8_),
          filter_(request.selected_filter)
    {
        // The size comes first, since set_directory() breaks the path by width_, which is 0 until
        // then. This call skips the path, as directory_ is still empty.
        fit(screen.terminal().rows(), screen.terminal().columns());
        set_directory(request.directory.empty() ? fs::current_path().native() : request.directory);
        name_.set_text(shown_name(request.initial_name));
        // The focus mark shows from the start: the name is selected, as
        // Tab into the name selects it.
        name_.select_all();
        // No entry is picked after this, so an initial name confirmed unchanged is converted by
        // typed_bytes() in accept().
        list_entries();
    }

    LayerKind kind() const override { return LayerKind::FileDialog; }

    // As wide as the terminal allows, within reason, and the list as long as
    // the rows left over allow.
    void fit(int rows, int columns) override
    {
        // 80 columns give a width of 78. Below 52 columns the width stays at 50, more than the
        // terminal less its margin.
        const int width = std::clamp(columns - 2, least_width, 160);
        if (width != width_) {
            // The path's rows depend on the width, and list_rows() on the number of those rows, so
            // the path is broken again before the selection is checked below.
            width_ = width;
            if (!directory_.empty())
                set_directory(directory_);
        }
        screen_rows_ = rows;
        // A shorter list may leave the selection under its last row; the top moves down just
        // enough to show it.
        if (selected_ >= top_ + list_rows())
            top_ = selected_ - list_rows() + 1;
    }
    int height() const override { return button_row() + 2; }
    int width() const override { return width_; }

    CellRect focus_area() const override
    {
        switch (focus_) {
        case Part::Name: return {name_row(), 1, 1, width() - 2};
        case Part::List: return {list_row() + 1 + selected_ - top_, 1, 1, width() - 2};
        case Part::Filter: return {filter_row(), 1, 1, width() - 2};
        default: return {button_row(), 1, 1, width() - 2};
        }
    }

    std::optional<std::pair<int, int>> cursor() const override
    {
        switch (focus_) {
        case Part::Name: return std::pair{name_row(), name_column + name_.cursor_column() - name_.left_column()};
        case Part::List: return std::pair{list_row() + 1 + selected_ - top_, 2};
        case Part::Filter: return std::pair{filter_row(), name_column + 1};
        case Part::Open: return std::pair{button_row(), open_column() + 2};
        case Part::Cancel: return std::pair{button_row(), cancel_column() + 2};
        }
        return std::nullopt;
    }

    void draw(Canvas& canvas) override
    {
        const CellRect whole{0, 0, height(), width()};
        canvas.fill(whole, CellStyle::Plain);
        canvas.frame(whole, "Open", CellStyle::Plain);
        canvas.text(1, 2, "Look in: ", CellStyle::Plain, 9);
        for (std::size_t i = 0; i < path_lines_.size(); ++i)
            canvas.text(1 + int(i), 11, path_lines_[i], CellStyle::Plain, width() - 13);

        const CellRect list{list_row(), 1, list_rows() + 2, width() - 2};
        canvas.frame(list, "", focus_ == Part::List ? CellStyle::Bold : CellStyle::Plain);
        for (int row = 0; row < list_rows() && top_ + row < int(entries_.size()); ++row) {
            const Entry& entry = entries_[std::size_t(top_ + row)];
            const bool selected = top_ + row == selected_;
            const CellStyle style = selected && focus_ == Part::List ? CellStyle::Reverse
                                    : selected                       ? CellStyle::Bold
                                                                     : CellStyle::Plain;
            // The row is filled before its text so that the selection's style runs across it. At
            // width 50 the fill covers columns 2 to 47 and the text stops at 46, leaving 47 to the
            // scroll bar.
            canvas.fill({list_row() + 1 + row, 2, 1, width() - 4}, style);
            const int used = canvas.text(list_row() + 1 + row, 2, entry.shown, style, width() - 5);
            // The slash gets only the cells the name left over; a name that fills the row shows
            // without it.
            if (entry.directory)
                canvas.text(list_row() + 1 + row, 2 + used, "/", style, std::max(0, width() - 5 - used));
        }
        if (int(entries_.size()) > list_rows())
            canvas.scroll_bar(list_row() + 1, width() - 3, list_rows(), true, top_, int(entries_.size()), list_rows());

        canvas.text(name_row(), 2, "File name:", focus_ == Part::Name ? CellStyle::Bold : CellStyle::Plain, 12);
        const int field = width() - name_column - 3;
        // The field is filled first so that its underline also shows where there is no text.
        canvas.fill({name_row(), name_column, 1, field}, CellStyle::Underline);
        // This has to precede the drawing of the name, which starts at the left column it may
        // change.
        if (focus_ == Part::Name)
            name_.keep_cursor_in_view(1, field);
        canvas.text(name_row(), name_column, name_.line(0),
                    name_.has_selection() && focus_ == Part::Name ? CellStyle::Reverse : CellStyle::Underline, field,
                    name_.left_column());

        canvas.text(filter_row(), 2, "Files of type:", CellStyle::Plain, 14);
        const CellStyle filter_style = focus_ == Part::Filter ? CellStyle::Reverse : CellStyle::Plain;
        std::string filter = request_.filters.empty() ? "*" : request_.filters[filter_].description;
        canvas.text(filter_row(), name_column, "< " + filter + " >", filter_style, width() - name_column - 3);

        button(canvas, open_column(), "Open", focus_ == Part::Open, true);
        button(canvas, cancel_column(), "Cancel", focus_ == Part::Cancel, false);
    }

    // True when the dialog is done; chosen() then holds the path, if any.
    bool handle(const InputEvent& event)
    {
        // Clicks arrive in the screen's cells; taking off the layer's origin gives the rows and
        // columns that draw() uses.
        if (event.type == InputEvent::Type::Click)
            return click(event.row - origin_row, event.column - origin_column);
        if (event.type == InputEvent::Type::WheelUp || event.type == InputEvent::Type::WheelDown) {
            // The wheel moves the selection, not just the view, so passing over a file also puts
            // it into the name line. It works whichever part has the focus.
            move_selection(event.type == InputEvent::Type::WheelUp ? -3 : 3);
            return false;
        }
        if (event.type != InputEvent::Type::Key)
            return false;
        switch (event.key) {
        // chosen_ is still empty here, so the caller gets no path.
        case KeyName::Escape: return true;
        case KeyName::Tab: cycle(1); return false;
        case KeyName::BackTab: cycle(-1); return false;
        default: break;
        }
        switch (focus_) {
        case Part::Name: return name_key(event);
        case Part::List: return list_key(event);
        case Part::Filter: return filter_key(event);
        case Part::Open:
        case Part::Cancel:
            if (event.key == KeyName::Enter || (event.key == KeyName::Character && event.text == " "))
                return focus_ == Part::Cancel || accept();
            return false;
        }
        return false;
    }

    const std::optional<std::string>& chosen() const { return chosen_; }

private:
    enum class Part { Name, List, Filter, Open, Cancel };
    // The directory takes as many rows as it needs, so that all of it
    // shows; the rest stands below it.
    static constexpr int least_list_rows = 3;
    static constexpr int most_list_rows = 12;
    // The labels, a name field of some length and both buttons.
    static constexpr int least_width = 50;
    static constexpr int name_column = 17;
    int list_rows() const
    {
        // The 8 rows are what the dialog needs besides the path and the list: 20 rows and a
        // one-row path leave 11 for the list and fill the terminal exactly. With 24 rows the limit
        // of 12 applies and the height is 21.
        return std::clamp(screen_rows_ - 8 - int(path_lines_.size()), least_list_rows, most_list_rows);
    }
    int list_row() const { return 1 + int(path_lines_.size()); }
    // The list's frame adds a row above and below its entries, and one more row stays blank before
    // the name.
    int name_row() const { return list_row() + list_rows() + 3; }
    int filter_row() const { return name_row() + 1; }
    int button_row() const { return filter_row() + 1; }
    int open_column() const { return width_ - 26; }
    int cancel_column() const { return width_ - 14; }

    void button(Canvas& canvas, int column, const std::string& label, bool focused, bool is_default) const
    {
        const CellStyle style = focused ? CellStyle::Reverse : CellStyle::Plain;
        const std::string face = (is_default ? "[> " : "[ ") + label + (is_default ? " <]" : " ]");
        canvas.text(button_row(), column, face, style, 12);
    }

    void cycle(int step)
    {
        static constexpr Part order[] = {Part::Name, Part::List, Part::Filter, Part::Open, Part::Cancel};
        const int count = int(std::size(order));
        const int at = int(std::find(std::begin(order), std::end(order), focus_) - std::begin(order));
        // Adding count before the second remainder handles a step back from the first part: -1
        // becomes 4, which is Cancel.
        focus_ = order[((at + step) % count + count) % count];
        // Selecting the whole name lets the next typed character replace it.
        if (focus_ == Part::Name)
            name_.select_all();
    }

    void list_entries()
    {
        entries_.clear();
        // A pattern typed in the name line takes the place of the filter's patterns. It stays in
        // force when another directory is entered, until a filter is chosen.
        const std::vector<std::string> patterns = pattern_override_.empty()
                                                      ? (request_.filters.empty()
                                                             ? std::vector<std::string>{"*"}
                                                             : request_.filters[filter_].patterns)
                                                      : std::vector<std::string>{pattern_override_};
        if (directory_ != "/")
            entries_.push_back({"..", "..", true});
        std::vector<Entry> directories;
        std::vector<Entry> files;
        std::error_code error;
        // Errors are reported through error instead of thrown. A directory that can't be read just
        // ends the loop, leaving ".." to go back by.
        for (fs::directory_iterator it(directory_, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().native();
            // Names starting with a dot are left out of the list, but can still be typed, as
            // accept() does not look at the list for them.
            if (name.empty() || name[0] == '.')
                continue;
            std::error_code kind_error;
            // Directories are listed whatever the patterns say, so that every filter lets the user
            // move on. A link to a directory counts as one, and an entry whose kind can't be read
            // is treated as a file.
            if (it->is_directory(kind_error))
                directories.push_back({name, shown_name(name), true});
            else if (name_matches(name, patterns))
                files.push_back({name, shown_name(name), false});
        }
        // Ordered by bytes, so uppercase ASCII names come before lowercase ones.
        const auto by_name = [](const Entry& a, const Entry& b) { return a.name < b.name; };
        std::sort(directories.begin(), directories.end(), by_name);
        std::sort(files.begin(), files.end(), by_name);
        entries_.insert(entries_.end(), directories.begin(), directories.end());
        entries_.insert(entries_.end(), files.begin(), files.end());
        selected_ = 0;
        top_ = 0;
        // The picked name belonged to the old listing. From now on the name line counts as typed
        // text until a file is selected again.
        picked_.reset();
    }

    void set_directory(const std::string& path)
    {
        directory_ = path;
        path_lines_.assign(1, std::string());
        const std::string shown = shown_name(directory_);
        int used = 0;
        for (std::size_t pos = 0; pos < shown.size();) {
            const std::size_t start = pos;
            const int cells = next_cell(shown, pos, used, utf8_).width;
            // The 13 cells are the ones draw() keeps from the path: at width 78 a row holds 65, so
            // a path of 100 cells takes two rows. The test on used avoids an empty row before a
            // cell wider than the row.
            if (used > 0 && used + cells > width_ - 13) {
                path_lines_.emplace_back();
                used = 0;
            }
            path_lines_.back().append(shown, start, pos - start);
            used += cells;
        }
    }

    void enter_directory(const std::string& path)
    {
        // This resolves a typed "..": "/home/x/.." becomes "/home/", and the slash is then cut.
        // The size test keeps the root as "/".
        std::string normal = fs::path(path).lexically_normal().native();
        if (normal.size() > 1 && normal.back() == '/')
            normal.pop_back();
        set_directory(normal);
        name_.set_text("");
        list_entries();
    }

    void move_selection(int step)
    {
        if (entries_.empty())
            return;
        // Clamping lets callers overshoot: Home and End step by the whole entry count and stop at
        // the first or last entry.
        selected_ = std::clamp(selected_ + step, 0, int(entries_.size()) - 1);
        if (selected_ < top_)
            top_ = selected_;
        if (selected_ >= top_ + list_rows())
            top_ = selected_ - list_rows() + 1;
        const Entry& entry = entries_[std::size_t(selected_)];
        // On a directory the name line and picked_ stay as they were, so a name already there
        // survives moving past directories.
        if (!entry.directory) {
            // The name line shows the file; its bytes are kept as they are.
            name_.set_text(entry.shown);
            // set_text() has just marked the name as unmodified, and accept() uses these bytes
            // only as long as it stays so.
            picked_ = entry.name;
        }
    }

    std::string child(const std::string& name) const
    {
        // Under the root no second slash is added: "/" and "etc" give "/etc".
        return directory_ == "/" ? "/" + name : directory_ + "/" + name;
    }

    bool list_key(const InputEvent& event)
    {
        switch (event.key) {
        case KeyName::Up: move_selection(-1); return false;
        case KeyName::Down: move_selection(1); return false;
        case KeyName::PageUp: move_selection(-list_rows()); return false;
        case KeyName::PageDown: move_selection(list_rows()); return false;
        case KeyName::Home: move_selection(-int(entries_.size())); return false;
        case KeyName::End: move_selection(int(entries_.size())); return false;
        case KeyName::Enter: {
            if (entries_.empty())
                return false;
            const Entry& entry = entries_[std::size_t(selected_)];
            if (entry.directory) {
                // entry refers into entries_, which entering a directory clears. The path is built
                // as a separate string first and entry is not used afterwards.
                enter_directory(entry.name == ".." ? fs::path(directory_).parent_path().native() : child(entry.name));
                return false;
            }
            return accept();
        }
        default: return false;
        }
    }

    bool filter_key(const InputEvent& event)
    {
        const int count = int(request_.filters.size());
        if (count == 0)
            return false;
        int step = 0;
        if (event.key == KeyName::Left || event.key == KeyName::Up)
            step = -1;
        else if (event.key == KeyName::Right || event.key == KeyName::Down ||
                 (event.key == KeyName::Character && event.text == " "))
            step = 1;
        else if (event.key == KeyName::Enter)
            return accept();
        if (step) {
            // Wraps both ways: with 3 filters, a step back from 0 gives 2.
            filter_ = std::size_t(((int(filter_) + step) % count + count) % count);
            // Without this the typed pattern would go on hiding the filter just chosen.
            pattern_override_.clear();
            list_entries();
        }
        return false;
    }

    bool name_key(const InputEvent& event)
    {
        switch (event.key) {
        case KeyName::Enter: return accept();
        case KeyName::Character:
            if (!event.ctrl && !event.alt)
                name_.type(event.text);
            else if (event.ctrl && event.text == "a")
                name_.select_all();
            break;
        case KeyName::Backspace: name_.backspace(); break;
        case KeyName::Delete: name_.erase_forward(); break;
        case KeyName::Left: name_.left(); break;
        case KeyName::Right: name_.right(); break;
        case KeyName::Home: name_.home(); break;
        case KeyName::End: name_.end(); break;
        case KeyName::Up: focus_ = Part::List; move_selection(-1); break;
        // A step of 0 keeps the selection where it is but still puts a selected file into the name
        // line.
        case KeyName::Down: focus_ = Part::List; move_selection(0); break;
        default: break;
        }
        return false;
    }

    bool click(int row, int column)
    {
        if (row == name_row() && column >= name_column) {
            focus_ = Part::Name;
            name_.place_in_view(0, column - name_column);
        } else if (row > list_row() && row <= list_row() + list_rows()) {
            // The row just below the frame's top is the first entry shown: with top_ at 5, a click
            // there gives index 5.
            const int index = top_ + row - list_row() - 1;
            if (index < int(entries_.size())) {
                // A second click on the selected entry opens it.
                const bool again = focus_ == Part::List && index == selected_;
                focus_ = Part::List;
                move_selection(index - selected_);
                if (again)
                    return list_key(key_event(KeyName::Enter));
            }
        } else if (row == filter_row() && column >= name_column) {
            focus_ = Part::Filter;
            // A click acts as Right, so repeated clicks go through the filters in a circle.
            return filter_key(key_event(KeyName::Right));
        } else if (row == button_row() && column >= open_column() && column < open_column() + 10) {
            return accept();
        } else if (row == button_row() && column >= cancel_column() && column < cancel_column() + 12) {
            return true;
        }
        return false;
    }

    // What the name line asks for: a directory to go into, a pattern to
    // list by, or the file to open.
    bool accept()
    {
        const CString typed = typed_bytes(name_.text(), false);
        // A file picked from the list keeps its exact bytes, which the shown text may not give
        // back. Once the text differs from what was set, the typed bytes count instead.
        std::string name = picked_ && !name_.modified() ? *picked_ : std::string(typed.GetString(), typed.GetLength());
        if (name.empty()) {
            // Clicking Open leaves the focus on the list, so with no name it opens the selected
            // directory. list_key() does not come back here, as the entry is a directory.
            if (focus_ == Part::List && !entries_.empty() && entries_[std::size_t(selected_)].directory)
                return list_key(key_event(KeyName::Enter));
            return false;
        }
        // A wildcard changes the listing and keeps the dialog open; the pattern stays in the name
        // line.
        if (name.find_first_of("*?") != std::string::npos) {
            pattern_override_ = name;
            list_entries();
            return false;
        }
        // A name starting with "/" stands by itself; any other is taken from the directory shown.
        std::string path = name[0] == '/' ? name : child(name);
        std::error_code error;
        // With an error code these checks do not throw: a path that can't be examined is no
        // directory here and does not exist below.
        if (fs::is_directory(path, error)) {
            enter_directory(path);
            return false;
        }
        // Done before the existence check, so that the path tested is also the one shown in the
        // message and returned.
        path = file_for_typed_name(path, request_.default_extension);
        if (request_.file_must_exist && !fs::exists(path, error)) {
            const std::string text = shown_name(path) + "\nFile not found.\nCheck the file name and try again.";
            run_message_box(screen_, "Open", text.c_str(), this);
            // The user goes back to the name with all of it selected, ready to be typed over.
            focus_ = Part::Name;
            name_.select_all();
            return false;
        }
        chosen_ = path;
        return true;
    }

    TermScreen& screen_;
    // Held by reference, so the request must outlive the layer.
    const OpenFileRequest& request_;
    // Must stay declared before name_: members are initialized in this order, and name_ is built
    // from it.
    bool utf8_;
    // The 0 makes the first fit() see a new width, since its least is 50.
    int width_ = 0;
    int screen_rows_ = 0;
    EditModel name_;
    std::size_t filter_;
    std::string pattern_override_;
    std::string directory_;
    std::vector<std::string> path_lines_;  // the directory's shown rows
    std::vector<Entry> entries_;
    int selected_ = 0;
    int top_ = 0;
    // The bytes of the file last selected in this listing; empty until a file is selected.
    std::optional<std::string> picked_;
    Part focus_ = Part::Name;
    std::optional<std::string> chosen_;
};

}  // namespace

std::optional<std::string> run_file_dialog(TermScreen& screen, const OpenFileRequest& request, TermLayer* over)
{
    FileDialogLayer dialog(screen, request);
    // The layer lives on this function's stack and the handler refers to it, so both are used only
    // while run() lasts; chosen() is read afterwards.
    screen.run(dialog, over, [&](const InputEvent& event) { return dialog.handle(event); });
    return dialog.chosen();
}
