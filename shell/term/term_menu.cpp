/*
 * Runs a framed list of entries as a layer over another one and returns the command of the entry
 * picked. run_menu keeps a MenuLayer on its stack and gives the screen its handle, which returns
 * true once the menu is done. Keys move selected_, and only an accepting key or a click copies an
 * index into chosen_, so a menu closed with chosen_ still -1 yields no command.
 */
#include "term_menu.h"

#include <algorithm>

#include "dialog_navigation.h"
#include "term_cell_text.h"

namespace {

class MenuLayer final : public TermLayer {
public:
    MenuLayer(const std::vector<MenuEntry>& entries, bool utf8) : entries_(entries)
    {
        // labels_ gets an element for separators too, so that one index serves both vectors. The 4
        // extra cells are the two frame columns and a blank on either side of the text.
        for (const MenuEntry& entry : entries) {
            labels_.push_back(split_mnemonic(entry.text));
            width_ = std::max(width_, text_width(labels_.back().text, utf8) + 4);
        }
        move(1);
    }

    LayerKind kind() const override { return LayerKind::Menu; }
    int height() const override { return int(entries_.size()) + 2; }
    int width() const override { return width_; }
    CellRect focus_area() const override { return {0, 0, height(), width()}; }
    std::optional<std::pair<int, int>> cursor() const override { return std::nullopt; }

    void draw(Canvas& canvas) override
    {
        const CellRect whole{0, 0, height(), width()};
        canvas.fill(whole, CellStyle::Plain);
        canvas.frame(whole, "", CellStyle::Plain);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const int row = int(i) + 1;
            if (entries_[i].separator) {
                for (int c = 1; c < width_ - 1; ++c)
                    canvas.text(row, c, canvas.utf8() ? "\u2500" : "-", CellStyle::Plain, 1);
                continue;
            }
            const CellStyle style = int(i) == selected_ ? CellStyle::Reverse : CellStyle::Plain;
            canvas.fill({row, 1, 1, width_ - 2}, style);
            canvas.text(row, 2, labels_[i].text, style, width_ - 3, 0, labels_[i].mnemonic);
        }
    }

    // True when the menu is done; chosen then holds the entry, if any.
    bool handle(const InputEvent& event)
    {
        if (event.type == InputEvent::Type::Click || event.type == InputEvent::Type::RightClick) {
            const int row = event.row - origin_row - 1;
            const int column = event.column - origin_column;
            // Row 0 is the first entry here, the frame's top row being taken off above. A click on
            // a separator keeps the menu open; one on the frame or outside closes it with chosen_
            // untouched.
            if (row >= 0 && row < int(entries_.size()) && column > 0 && column < width_ - 1) {
                if (entries_[std::size_t(row)].separator)
                    return false;
                chosen_ = row;
            }
            return true;
        }
        if (event.type != InputEvent::Type::Key)
            return false;
        switch (event.key) {
        case KeyName::Up: move(-1); return false;
        case KeyName::Down: move(1); return false;
        // Starting one place outside the list lets move do the skipping: from -1 a step of 1 tries
        // index 0 first, and End likewise tries the last index first.
        case KeyName::Home: selected_ = -1; move(1); return false;
        case KeyName::End: selected_ = int(entries_.size()); move(-1); return false;
        case KeyName::Enter: chosen_ = selected_; return true;
        case KeyName::Escape:
        case KeyName::F10: return true;
        case KeyName::Character: {
            if (event.text == " ") {
                chosen_ = selected_;
                return true;
            }
            const char32_t wanted = first_character(event.text);
            // The mnemonic is a byte offset into the label's text, negative when there is none. If
            // two entries share a letter, the first one wins.
            for (std::size_t i = 0; i < entries_.size(); ++i) {
                const MarkedText& label = labels_[i];
                if (label.mnemonic < 0 || entries_[i].separator)
                    continue;
                char32_t mark = first_character(std::string_view(label.text).substr(std::size_t(label.mnemonic)));
                if (lower(mark) == lower(wanted)) {
                    chosen_ = int(i);
                    return true;
                }
            }
            return false;
        }
        default: return false;
        }
    }

    std::optional<UINT> chosen() const
    {
        if (chosen_ < 0 || chosen_ >= int(entries_.size()))
            return std::nullopt;
        return entries_[std::size_t(chosen_)].command;
    }

private:
    static char32_t lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

    // To the next entry that is not a separator, wrapping around.
    void move(int step)
    {
        const int count = int(entries_.size());
        for (int k = 1; k <= count; ++k) {
            // Adding count after the remainder keeps the index from going negative: with 3
            // entries, a step of -1 from 0 gives -1, then 2. If all entries are separators,
            // selected_ stays outside the list and chosen gives none.
            const int i = ((selected_ + step * k) % count + count) % count;
            if (!entries_[std::size_t(i)].separator) {
                selected_ = i;
                return;
            }
        }
    }

    // Held by reference, so the caller's vector must outlive the layer.
    const std::vector<MenuEntry>& entries_;
    std::vector<MarkedText> labels_;
    int width_ = 8;
    int selected_ = -1;
    int chosen_ = -1;
};

}  // namespace

std::optional<UINT> run_menu(TermScreen& screen, const std::vector<MenuEntry>& entries, TermLayer& over,
                             std::pair<int, int> anchor)
{
    if (entries.empty())
        return std::nullopt;
    MenuLayer menu(entries, screen.terminal().utf8());
    screen.run(menu, &over, [&](const InputEvent& event) { return menu.handle(event); }, anchor);
    return menu.chosen();
}
