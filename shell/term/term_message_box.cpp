/*
 * Wraps a text into rows, shows them in a frame and waits until the box is closed. The constructor
 * turns the text into its shown form once; fit then cuts that into lines_ and sets width_, and the
 * height, the button's place and the drawing all follow from these two. run_message_box keeps the
 * layer on its stack while the screen passes events to handle.
 */
#include "term_message_box.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "shown_text.h"
#include "term_cell_text.h"

namespace {

class MessageLayer final : public TermLayer {
public:
    MessageLayer(const char* caption, const char* text, bool utf8, int columns)
        : caption_(caption), shown_(shown_text(text, int(std::char_traits<char>::length(text)), true)), utf8_(utf8)
    {
        fit(0, columns);
    }

    LayerKind kind() const override { return LayerKind::Message; }

    // A line wider than the screen goes on over as many rows as it takes.
    void fit(int, int columns) override
    {
        // The 4 cells are the frame and a blank on each side: 80 columns leave 76 for text, so a
        // line of 100 one-cell characters becomes rows of 76 and 24.
        const int most = std::max(least_line_cells, columns - 4);
        lines_.clear();
        width_ = 14;
        // An empty line still adds a row, and so does an empty text, so lines_ is never empty
        // afterwards.
        for (std::size_t start = 0;;) {
            const std::size_t end = shown_.find('\n', start);
            const std::string_view line =
                std::string_view(shown_).substr(start, end == std::string::npos ? end : end - start);
            std::size_t piece = 0;
            int used = 0;
            for (std::size_t pos = 0; pos < line.size();) {
                const std::size_t at = pos;
                const int cells = next_cell(line, pos, used, utf8_).width;
                // next_cell has already moved pos past the character, so pos goes back to at and
                // the character is measured again from column 0 of the next row. Without the test
                // of used, a character wider than a whole row would be put back forever.
                if (used > 0 && used + cells > most) {
                    lines_.emplace_back(line.substr(piece, at - piece));
                    piece = at;
                    used = 0;
                    pos = at;
                    continue;
                }
                used += cells;
            }
            lines_.emplace_back(line.substr(piece));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        for (const std::string& shown : lines_)
            width_ = std::max(width_, text_width(shown, utf8_) + 4);
        width_ = std::max(width_, text_width(caption_, utf8_) + 6);
    }
    int height() const override { return int(lines_.size()) + 4; }
    int width() const override { return width_; }
    CellRect focus_area() const override { return button(); }
    std::optional<std::pair<int, int>> cursor() const override
    {
        return std::pair{button().row, button().column + 2};
    }

    void draw(Canvas& canvas) override
    {
        const CellRect whole{0, 0, height(), width()};
        canvas.fill(whole, CellStyle::Plain);
        canvas.frame(whole, caption_, CellStyle::Plain);
        for (std::size_t i = 0; i < lines_.size(); ++i)
            canvas.text(int(i) + 1, 2, lines_[i], CellStyle::Plain, width_ - 4);
        const CellRect ok = button();
        canvas.fill(ok, CellStyle::Reverse);
        canvas.text(ok.row, ok.column, "[>  OK  <]", CellStyle::Reverse, ok.width);
    }

    bool handle(const InputEvent& event) const
    {
        if (event.type == InputEvent::Type::Click)
            return button().contains(event.row - origin_row, event.column - origin_column);
        return event.type == InputEvent::Type::Key &&
               (event.key == KeyName::Enter || event.key == KeyName::Escape ||
                (event.key == KeyName::Character && event.text == " " && !event.alt));
    }

private:
    // The height is the text rows plus 4: two for the frame, a blank one and the button's own. At
    // the least width of 14 the button starts at column 2.
    CellRect button() const { return {height() - 2, (width_ - 10) / 2, 1, 10}; }

    // Narrower than this a message is hardly read: the screen scrolls it.
    static constexpr int least_line_cells = 30;

    std::string caption_;
    std::string shown_;
    bool utf8_;
    std::vector<std::string> lines_;
    int width_ = 14;
};

}  // namespace

void run_message_box(TermScreen& screen, const char* caption, const char* text, TermLayer* over)
{
    // Null becomes an empty string, since neither std::string nor char_traits::length accepts
    // null.
    MessageLayer box(caption ? caption : "", text ? text : "", screen.terminal().utf8(), screen.terminal().columns());
    screen.run(box, over, [&](const InputEvent& event) { return box.handle(event); });
}
