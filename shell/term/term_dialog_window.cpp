/*
 * Shows a dialog template as a framed layer of character cells and passes input on to the
 * framework through events_. fit() lays the controls out for a terminal size, draw() paints them,
 * and run_modal() has the screen feed handle() with events until end() has set the result. Control
 * rectangles and text areas are kept in client cells, while drawing and clicks use layer cells,
 * which are one further right and down because of the frame. A control's index in controls_ is its
 * identity in calls both ways. While minimized, the layer is a single row and the next event only
 * restores it.
 */
#include "term_dialog_window.h"

#include <algorithm>

#include "dialog_navigation.h"
#include "term_cell_text.h"
#include "term_icon.h"
#include "term_menu.h"
#include "window_constants.h"

namespace {

// A client cell's place in the layer: the frame takes a cell on every side.
CellRect in_layer(const CellRect& r)
{
    return {r.row + 1, r.column + 1, r.height, r.width};
}

bool is_box(ControlKind kind)
{
    return kind == ControlKind::LineEdit || kind == ControlKind::TextEdit;
}

// A key as the framework is told of it: named where the dialog keys are
// named, else the character it stands for.
KeyPress key_press(const InputEvent& event)
{
    KeyPress key;
    key.alt = event.alt;
    key.ctrl = event.ctrl;
    switch (event.key) {
    case KeyName::Enter: key.name = KeyPress::Name::Enter; break;
    case KeyName::Escape: key.name = KeyPress::Name::Escape; break;
    case KeyName::Tab: key.name = KeyPress::Name::Tab; break;
    // The framework has no name for back-tab: it gets Tab with shift set, and Shift+F10 is handled
    // the same way.
    case KeyName::BackTab: key.name = KeyPress::Name::Tab; key.shift = true; break;
    case KeyName::Left: key.name = KeyPress::Name::Left; break;
    case KeyName::Right: key.name = KeyPress::Name::Right; break;
    case KeyName::Up: key.name = KeyPress::Name::Up; break;
    case KeyName::Down: key.name = KeyPress::Name::Down; break;
    case KeyName::F10: key.name = KeyPress::Name::F10; break;
    case KeyName::ShiftF10: key.name = KeyPress::Name::F10; key.shift = true; break;
    case KeyName::Menu: key.name = KeyPress::Name::Menu; break;
    case KeyName::Character:
        if (event.text == " ") {
            key.name = KeyPress::Name::Space;
            break;
        }
        // Capital ASCII letters become the small letter plus shift, so 'A' arrives as 'a' with
        // shift set. Other characters are passed as they are.
        key.character = first_character(event.text);
        if (key.character >= 'A' && key.character <= 'Z') {
            key.character += 'a' - 'A';
            key.shift = true;
        }
        break;
    default: break;
    }
    return key;
}

}  // namespace

TermDialogWindow::TermDialogWindow(TermScreen& screen, const DialogTemplate& dialog,
                                   const std::vector<ControlFace>& controls, HINSTANCE resources,
                                   WindowEvents& events, TermLayer* owner)
    : screen_(screen), events_(events), owner_(owner), dialog_(dialog), caption_(dialog.caption ? dialog.caption : "")
{
    const bool utf8 = screen.terminal().utf8();
    // The order of controls is kept, because indexes into controls_ are what the framework passes
    // in and gets back.
    for (const ControlFace& face : controls) {
        Control control{face.source, face.kind, {}, face.text, face.mnemonic, face.default_button, nullptr};
        if (is_box(face.kind)) {
            control.edit = std::make_unique<EditModel>(face.kind == ControlKind::TextEdit,
                                                       (face.source->style & ES_READONLY) != 0, utf8);
            control.edit->set_text(face.text);
        }
        // An icon has no text of its own to show: the glyph takes the place of whatever the face
        // carried.
        if (face.kind == ControlKind::Icon)
            control.text = icon_glyph(resources ? resources->find_icon(face.source->icon) : nullptr, utf8);
        controls_.push_back(std::move(control));
    }
    // This comes last because the layout measures the controls' texts, including those already put
    // into the edit models.
    fit(screen.terminal().rows(), screen.terminal().columns());
}

void TermDialogWindow::fit(int rows, int columns)
{
    // A layout is kept for as long as the terminal's size stays the same; set_text() resets
    // fitted_for_ to force a new one.
    if (fitted_for_ == std::pair{rows, columns})
        return;
    fitted_for_ = {rows, columns};
    // least has one entry per control in the same order, since cells.controls is read back by the
    // same index below.
    std::vector<CellSize> least;
    for (const Control& control : controls_)
        least.push_back(least_cells(control));
    // The frame takes a cell on every side.
    const TemplateCells cells = template_cells(dialog_, least, {columns - 2, rows - 2});
    client_width_ = cells.client.width;
    client_height_ = cells.client.height;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        Control& control = controls_[i];
        control.rect = cells.controls[i];
        if (!control.edit)
            continue;
        const CellRect area = text_area(control);
        // A multi-line box without ES_AUTOHSCROLL wraps its text, and the width to wrap at is what
        // border and scroll bar leave free, so it has to be set again after each layout.
        if (control.kind == ControlKind::TextEdit && !(control.source->style & ES_AUTOHSCROLL))
            control.edit->set_wrap(area.width);
        control.edit->keep_cursor_in_view(area.height, area.width);
    }
}

// The least size at which a control is still usable, given to template_cells() as a floor for its
// layout. Labels and single-line boxes ask for their text's width but no more than the template's
// full size.
CellSize TermDialogWindow::least_cells(const Control& control) const
{
    const DWORD style = control.source->style;
    const bool utf8 = screen_.terminal().utf8();
    const int border = (style & WS_BORDER) ? 2 : 0;
    // What the template gives at full size, which a text of its own, for
    // controls that show one, does not grow beyond.
    const int full_width = std::max(1, full_size_cells(control.source->x, control.source->cx, 4));
    switch (control.kind) {
    // A plain button needs one bracket on each side, a default one two: "OK" asks for 4 cells or
    // 6.
    case ControlKind::Button: {
        // Room for the brackets, whatever the template gives.
        return {text_width(control.text, utf8) + (control.default_button ? 4 : 2), 1};
    }
    case ControlKind::Label: return {std::min(full_width, text_width(control.text, utf8)), 1};
    case ControlKind::Icon: return {2, 1};
    // A bordered box holding "abc" asks for 2 + 3 + 1 = 6 cells, unless the template gives it
    // fewer.
    case ControlKind::LineEdit:
        // The text it holds and the cursor after it.
        return {std::min(full_width, border + text_width(control.edit->line(0), utf8) + 1), 1};
    case ControlKind::TextEdit: {
        // A cell of text with its border and scroll bars.
        const int bars_across = (style & WS_VSCROLL) ? 1 : 0;
        const int bars_down = (style & WS_HSCROLL) ? 1 : 0;
        return {border + bars_across + 1, border + bars_down + 1};
    }
    }
    return {1, 1};
}

int TermDialogWindow::run_modal()
{
    // end() may have been called before the loop starts; then the dialog is not shown at all.
    if (ended_)
        return result_;
    screen_.run(*this, owner_, [this](const InputEvent& event) { return handle(event); });
    return result_;
}

// Only records the outcome. handle() returns ended_ after each event, which is how the loop
// started by run_modal() learns of it.
void TermDialogWindow::end(int result)
{
    ended_ = true;
    result_ = result;
}

void TermDialogWindow::set_text(int control, const std::string& shown, int mnemonic)
{
    if (control < 0 || control >= int(controls_.size()))
        return;
    // A box takes the text into its model, and an icon ignores it because its text is the glyph.
    // For the rest the layout is only marked stale here; the next fit() works it out again.
    Control& c = controls_[std::size_t(control)];
    if (c.edit) {
        c.edit->set_text(shown);
    } else if (c.kind != ControlKind::Icon) {
        c.text = shown, c.mnemonic = mnemonic;
        // The cells it needs may have changed.
        fitted_for_.reset();
    }
}

std::string TermDialogWindow::edited_text(int control) const
{
    if (control < 0 || control >= int(controls_.size()) || !controls_[std::size_t(control)].edit)
        return {};
    return controls_[std::size_t(control)].edit->text();
}

// An index out of range leaves the focus where it was. The framework is not told of the change
// from here.
void TermDialogWindow::focus(int control, FocusCause cause)
{
    if (control < 0 || control >= int(controls_.size()))
        return;
    focused_ = control;
    // As the usual toolkits do: a single-line box reached by Tab, and any box
    // the program focuses, has its text selected.
    Control& focused = controls_[std::size_t(control)];
    if (focused.edit && (cause == FocusCause::Program ||
                         (cause == FocusCause::Tab && focused.kind == ControlKind::LineEdit)))
        focused.edit->select_all();
    if (focused.edit) {
        const CellRect area = text_area(focused);
        // Selecting all moves the cursor to the end of the text, so the view has to follow.
        focused.edit->keep_cursor_in_view(area.height, area.width);
    }
}

std::optional<UINT> TermDialogWindow::run_system_menu(const std::vector<MenuEntry>& entries,
                                                      std::optional<std::pair<int, int>> at)
{
    // Opened by keyboard it drops from the frame's top-left corner, as a
    // window's system menu does; else where the click was.
    const std::pair<int, int> anchor = at ? std::pair{at->second + 1, at->first + 1} : std::pair{1, 0};
    return run_menu(screen_, entries, *this, anchor);
}

void TermDialogWindow::set_icons(HICON, HICON small)
{
    small_icon_ = small;
}

void TermDialogWindow::minimize()
{
    minimized_ = true;
}

// A minimized window's client area is its icon, as large as the
// framework's GetSystemMetrics(SM_CXICON) says icons are.
std::pair<int, int> TermDialogWindow::client_size() const
{
    if (minimized_)
        return {system_icon_size, system_icon_size};
    return {client_width_, client_height_};
}

int TermDialogWindow::height() const
{
    return minimized_ ? 1 : client_height_ + 2;
}

int TermDialogWindow::width() const
{
    return minimized_ ? int(caption_.size()) + 6 : client_width_ + 2;
}

// The result is in layer cells, with the frame counted, unlike control.rect.
CellRect TermDialogWindow::control_cells(int index) const
{
    return in_layer(controls_[std::size_t(index)].rect);
}

CellRect TermDialogWindow::text_cells(int index) const
{
    return label_cells(controls_[std::size_t(index)]);
}

CellRect TermDialogWindow::label_cells(const Control& control) const
{
    const CellRect r = in_layer(control.rect);
    if (control.kind != ControlKind::Button)
        return {r.row, r.column, 1, r.width};
    // A button's label is centred on its middle row.
    const int width = text_width(control.text, screen_.terminal().utf8());
    // A label of 4 cells on a button of 10 starts 3 cells in. One wider than the button starts at
    // its left edge and is cut to the button's width.
    const int start = r.column + std::max(0, (r.width - width) / 2);
    return {r.row + (r.height - 1) / 2, start, 1, std::min(width, r.right() - start)};
}

CellRect TermDialogWindow::focus_area() const
{
    // With no focused control, or while minimized, the layer's top-left cell stands in for the
    // focus.
    if (minimized_ || focused_ < 0)
        return {0, 0, 1, 1};
    return control_cells(focused_);
}

std::optional<std::pair<int, int>> TermDialogWindow::cursor() const
{
    if (minimized_ || focused_ < 0)
        return std::nullopt;
    const Control& control = controls_[std::size_t(focused_)];
    if (!control.edit) {
        if (control.kind != ControlKind::Button)
            return std::nullopt;
        // On the button's face, where a reader's eye goes.
        return std::pair{control.rect.row + (control.rect.height - 1) / 2 + 1, control.rect.column + 2};
    }
    const CellRect area = text_area(control);
    // cursor_cell() is relative to the text area, and the area to the client, so the frame's cell
    // is added when the two are summed below.
    const auto [row, column] = control.edit->cursor_cell();
    // Scrolled away by the wheel: no cursor until a key brings it back.
    if (row < 0 || row >= area.height || column < 0 || column >= area.width)
        return std::nullopt;
    return std::pair{area.row + row + 1, area.column + column + 1};
}

// The part of a box that shows text, in client cells. Each step is taken only if it leaves at
// least one cell, so a tiny box keeps its text rather than its border or bars. A multi-line box of
// 10 rows by 20 columns with border and both bars keeps 7 by 17.
CellRect TermDialogWindow::text_area(const Control& control) const
{
    CellRect area = control.rect;
    const DWORD style = control.source->style;
    if (control.kind == ControlKind::LineEdit) {
        // A single-line box taller than one row shows its text on the middle row, and its border
        // is a bracket at either end.
        area.row += (area.height - 1) / 2;
        area.height = 1;
        if ((style & WS_BORDER) && area.width > 2)
            area.column += 1, area.width -= 2;
        return area;
    }
    if ((style & WS_BORDER) && area.width > 2 && area.height > 2)
        area = {area.row + 1, area.column + 1, area.height - 2, area.width - 2};
    // Bars are taken off after the border and so lie inside it; draw_edit() draws them just past
    // the area's right and bottom edges.
    if ((style & WS_VSCROLL) && area.width > 1)
        area.width -= 1;
    if ((style & WS_HSCROLL) && area.height > 1)
        area.height -= 1;
    return area;
}

void TermDialogWindow::draw(Canvas& canvas)
{
    if (minimized_) {
        draw_minimized(canvas);
        return;
    }
    const CellRect whole{0, 0, height(), width()};
    canvas.fill(whole, CellStyle::Plain);
    // The frame is drawn without a caption, since the title is laid over its top edge below,
    // between the icon and the close box.
    canvas.frame(whole, "", CellStyle::Plain);
    // The title bar: the system menu's icon, the caption, the close box.
    int caption_column = 1;
    if (dialog_.style & WS_SYSMENU) {
        if (small_icon_) {
            canvas.text(0, 1, icon_glyph(small_icon_, canvas.utf8()), CellStyle::Plain, 2);
            caption_column = 3;
        }
        // The close box takes the three cells before the corner, and click() tests for the same
        // three, so the two must change together.
        canvas.text(0, width() - 4, "[x]", CellStyle::Plain, 3);
    }
    std::string spaced(1, ' ');
    spaced.append(caption_).push_back(' ');
    // The caption stops one cell short of the close box: it may reach up to column width() - 6,
    // and the box starts at width() - 4.
    canvas.text(0, caption_column, spaced, CellStyle::Caption, std::max(0, width() - 5 - caption_column));
    const CellRect client{1, 1, client_height_, client_width_};
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const Control& control = controls_[i];
        if (!(control.source->style & WS_VISIBLE))
            continue;
        const CellRect on_layer = in_layer(control.rect);
        // A control reaches no further than the client area.
        const CellRect bounded{std::max(on_layer.row, client.row), std::max(on_layer.column, client.column),
                               std::min(on_layer.bottom(), client.bottom()) - std::max(on_layer.row, client.row),
                               std::min(on_layer.right(), client.right()) - std::max(on_layer.column, client.column)};
        const CellRect previous = canvas.clip(bounded);
        draw_control(canvas, control, int(i) == focused_);
        canvas.clip(previous);
    }
}

void TermDialogWindow::draw_minimized(Canvas& canvas)
{
    // A window's button on a task bar: its icon and caption. The icon is
    // what the framework paints into the client area.
    canvas.fill({0, 0, 1, width()}, CellStyle::Reverse);
    canvas.text(0, 4, caption_, CellStyle::Reverse, width() - 4);
    struct Surface final : PaintSurface {
        Canvas& canvas;
        explicit Surface(Canvas& c) : canvas(c) {}
        void draw_icon(int x, int y, HICON icon) override
        {
            // Client cells of the icon: it has room for the one glyph.
            canvas.text(y, 1 + x, icon_glyph(icon, canvas.utf8()), CellStyle::Reverse, 2);
        }
        void erase_background() override { canvas.fill({0, 1, 1, 2}, CellStyle::Reverse); }
    } surface(canvas);
    const CellRect previous = canvas.clip({0, 1, 1, 2});
    // painting_ points to a local object and is set only for the length of the WM_PAINT message,
    // so it must be cleared before this returns. The clip limits the painting to the icon's two
    // cells.
    painting_ = &surface;
    events_.window_message(WM_PAINT, 0, 0);
    painting_ = nullptr;
    canvas.clip(previous);
}

void TermDialogWindow::draw_control(Canvas& canvas, const Control& control, bool focused)
{
    const CellRect r = in_layer(control.rect);
    switch (control.kind) {
    case ControlKind::Button: {
        const int row = r.row + (r.height - 1) / 2;
        const CellStyle face = focused ? CellStyle::Reverse : CellStyle::Plain;
        canvas.fill({row, r.column, 1, r.width}, face);
        const bool is_default = control.default_button;
        const CellRect label = label_cells(control);
        // Brackets where there is room for them and the label; the default
        // button's point inwards.
        const int inner = r.width - (is_default ? 4 : 2);
        if (inner >= label.width) {
            canvas.text(row, r.column, is_default ? "[>" : "[", face, 2);
            canvas.text(row, r.right() - (is_default ? 2 : 1), is_default ? "<]" : "]", face, 2);
        }
        canvas.text(row, label.column, control.text, face, r.right() - label.column, 0, control.mnemonic);
        break;
    }
    case ControlKind::Label:
        canvas.text(r.row, r.column, control.text, CellStyle::Plain, r.width, 0, control.mnemonic);
        break;
    case ControlKind::Icon:
        canvas.text(r.row, r.column, control.text, CellStyle::Plain, 2);
        break;
    case ControlKind::LineEdit:
    case ControlKind::TextEdit:
        draw_edit(canvas, control, focused);
        break;
    }
}

void TermDialogWindow::draw_edit(Canvas& canvas, const Control& control, bool focused)
{
    EditModel& edit = *control.edit;
    const DWORD style = control.source->style;
    const CellRect r = in_layer(control.rect);
    const CellRect area = in_layer(text_area(control));
    // A selection is shown only while the box has the focus, though the model keeps it.
    const CellStyle text_style = edit.has_selection() && focused ? CellStyle::Reverse : CellStyle::Plain;
    if (control.kind == ControlKind::LineEdit) {
        // Underlining the whole field shows where text can be typed even if it is empty; a
        // read-only one stays plain.
        canvas.fill(area, edit.read_only() ? CellStyle::Plain : CellStyle::Underline);
        if (style & WS_BORDER) {
            canvas.text(area.row, r.column, "[", focused ? CellStyle::Bold : CellStyle::Plain, 1);
            canvas.text(area.row, r.right() - 1, "]", focused ? CellStyle::Bold : CellStyle::Plain, 1);
        }
        canvas.text(area.row, area.column, edit.line(0),
                    text_style == CellStyle::Reverse ? text_style
                                                     : (edit.read_only() ? CellStyle::Plain : CellStyle::Underline),
                    area.width, edit.left_column());
        return;
    }
    if ((style & WS_BORDER) && r.width > 2 && r.height > 2)
        canvas.frame(r, "", focused ? CellStyle::Bold : CellStyle::Plain);
    const CellRect previous = canvas.clip(area);
    int row = 0;
    // line counts lines of the text and row counts rows of the screen, as a wrapped line takes
    // several. Both limits are needed: the text may end before the area does, or a line may run
    // past its last row.
    for (int line = edit.top_line(); row < area.height && line < edit.line_count(); ++line) {
        const std::string_view text = edit.line(line);
        const std::vector<std::size_t> starts = edit.row_starts(line);
        for (std::size_t i = 0; i < starts.size() && row < area.height; ++i, ++row) {
            // A row ends where the next one starts, and the last row at the end of the line.
            const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
            canvas.text(area.row + row, area.column, text.substr(starts[i], end - starts[i]), text_style, area.width,
                        edit.left_column());
        }
    }
    // The bars lie outside the text area, so the clip has to be widened again before they are
    // drawn.
    canvas.clip(previous);
    if (style & WS_VSCROLL)
        canvas.scroll_bar(area.row, area.right(), area.height, true, edit.top_line(), edit.line_count(),
                          area.height);
    if (style & WS_HSCROLL)
        canvas.scroll_bar(area.bottom(), area.column, area.width, false, edit.left_column(), edit.widest_line(),
                          area.width);
}

bool TermDialogWindow::handle(const InputEvent& event)
{
    if (minimized_) {
        // Any key or click on its button brings the window back.
        minimized_ = false;
        return ended_;
    }
    switch (event.type) {
    case InputEvent::Type::Key: handle_key(event); break;
    // Events carry screen cells. click() gets layer cells because the title bar is its business
    // too; the other mouse events take off one more for the frame and work in client cells.
    case InputEvent::Type::Click: click(event.row - origin_row, event.column - origin_column); break;
    case InputEvent::Type::RightClick: {
        const int row = event.row - origin_row - 1;
        const int column = event.column - origin_column - 1;
        // Only a right click on bare client area is reported; one on a visible control or on the
        // frame does nothing.
        if (row >= 0 && column >= 0 && row < client_height_ && column < client_width_ && control_at(row, column) < 0)
            events_.context_click(column, row);
        break;
    }
    case InputEvent::Type::WheelUp: wheel(event.row - origin_row - 1, event.column - origin_column - 1, -3); break;
    case InputEvent::Type::WheelDown: wheel(event.row - origin_row - 1, event.column - origin_column - 1, 3); break;
    default: break;
    }
    return ended_;
}

void TermDialogWindow::handle_key(const InputEvent& event)
{
    // The framework has the first say, so a key it uses for the dialog does not reach the box.
    // Only a key it declines is handled as editing.
    if (events_.key_pressed(key_press(event), focused_))
        return;
    if (focused_ >= 0 && controls_[std::size_t(focused_)].edit)
        edit_key(controls_[std::size_t(focused_)], event);
}

void TermDialogWindow::edit_key(Control& control, const InputEvent& event)
{
    EditModel& edit = *control.edit;
    const int page = std::max(1, text_area(control).height);
    // Comparing this count afterwards tells an edit from a mere movement, and covers keys that had
    // no effect, such as typing into a read-only box.
    const unsigned changes = edit.changes();
    switch (event.key) {
    case KeyName::Character:
        if (event.ctrl && event.text == "a")
            edit.select_all();
        else if (event.ctrl && event.text == "c" && edit.has_selection())
            screen_.terminal().copy_to_clipboard(edit.selected_text());
        else if (!event.ctrl && !event.alt)
            edit.type(event.text);
        break;
    case KeyName::Enter:
        // In a single-line box Enter changes nothing.
        if (control.kind == ControlKind::TextEdit)
            edit.type("\n");
        break;
    case KeyName::Backspace: edit.backspace(); break;
    case KeyName::Delete: edit.erase_forward(); break;
    case KeyName::Left: edit.left(); break;
    case KeyName::Right: edit.right(); break;
    case KeyName::Up: edit.up(); break;
    case KeyName::Down: edit.down(); break;
    case KeyName::Home: edit.home(); break;
    case KeyName::End: edit.end(); break;
    case KeyName::PageUp: edit.page_up(page); break;
    case KeyName::PageDown: edit.page_down(page); break;
    default: break;
    }
    const CellRect area = text_area(control);
    edit.keep_cursor_in_view(area.height, area.width);
    if (edit.changes() == changes)
        return;
    // The index comes from the control's address, so control must be an element of controls_ and
    // not a copy.
    const int index = int(&control - controls_.data());
    // Text brought back to what was last set counts as restored: with "ab" set, typing "c" reports
    // an edit and Backspace then a restoration.
    if (edit.modified())
        events_.text_edited(index);
    else
        events_.text_restored(index);
}

// Takes client cells and skips hidden controls. Where controls overlap, the first in the
// template's order is found; -1 means none.
int TermDialogWindow::control_at(int row, int column) const
{
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const Control& control = controls_[i];
        if ((control.source->style & WS_VISIBLE) && control.rect.contains(row, column))
            return int(i);
    }
    return -1;
}

void TermDialogWindow::click(int row, int column)
{
    if (row == 0 && (dialog_.style & WS_SYSMENU) && column >= width() - 4 && column < width() - 1) {
        // The close box only sends the system command; the window stays open unless the framework
        // answers by calling end().
        events_.window_message(WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    const int index = control_at(row - 1, column - 1);
    if (index < 0)
        return;
    Control& control = controls_[std::size_t(index)];
    // The focus is set directly and not through focus(), so a click does not select the box's text
    // and the cursor can go where the click was.
    if (takes_focus(*control.source))
        focused_ = index;
    if (control.kind == ControlKind::Button) {
        events_.clicked(index);
    } else if (control.edit) {
        const CellRect area = text_area(control);
        // row and column are layer cells: 1 comes off for the frame, then the text area's start,
        // which gives a position within the visible text.
        control.edit->place_in_view(row - 1 - area.row, column - 1 - area.column);
        control.edit->keep_cursor_in_view(area.height, area.width);
    }
}

// The box under the pointer scrolls, focused or not. Its cursor is not brought back into view, so
// cursor() may report none until a key is pressed.
void TermDialogWindow::wheel(int row, int column, int lines)
{
    const int index = control_at(row, column);
    if (index >= 0 && controls_[std::size_t(index)].edit) {
        Control& control = controls_[std::size_t(index)];
        control.edit->scroll(lines, text_area(control).height);
    }
}
