#include "term_message_box.h"

#include <algorithm>
#include <string>
#include <vector>

#include "shown_text.h"
#include "term_cell_text.h"

namespace {

class MessageLayer final : public TermLayer {
public:
    MessageLayer(const char* caption, const char* text, bool utf8) : caption_(caption)
    {
        const std::string shown = shown_text(text, int(std::char_traits<char>::length(text)), true);
        for (std::size_t start = 0;;) {
            const std::size_t end = shown.find('\n', start);
            lines_.push_back(shown.substr(start, end == std::string::npos ? end : end - start));
            width_ = std::max(width_, text_width(lines_.back(), utf8) + 4);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        width_ = std::max(width_, text_width(caption_, utf8) + 6);
    }

    LayerKind kind() const override { return LayerKind::Message; }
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
    CellRect button() const { return {height() - 2, (width_ - 10) / 2, 1, 10}; }

    std::string caption_;
    std::vector<std::string> lines_;
    int width_ = 14;
};

}  // namespace

void run_message_box(TermScreen& screen, const char* caption, const char* text, TermLayer* over)
{
    MessageLayer box(caption ? caption : "", text ? text : "", screen.terminal().utf8());
    screen.run(box, over, [&](const InputEvent& event) { return box.handle(event); });
}
