#include "term_template_cells.h"

#include <algorithm>
#include <utility>

namespace {

// units * numerator / denominator, rounded half away from zero, as dialog
// units are.
int scaled(int units, int numerator, int denominator)
{
    const long long product = 1LL * units * numerator;
    const long long half = denominator / 2;
    return int((product >= 0 ? product + half : product - half) / denominator);
}

struct Span {
    int start;
    int end;
};

// One axis of the template, in dialog units.
struct Axis {
    int total;     // the dialog's size
    int per_cell;  // units a cell at full size
    std::vector<Span> spans;
    std::vector<int> least;
    // Pairs of controls, the second after the first along this axis, that
    // face each other with a cell between them at full size.
    std::vector<std::pair<std::size_t, std::size_t>> apart;
};

// The cell of every edge of an axis at one scale.
class Mapping {
public:
    Mapping(const Axis& axis, int numerator, int denominator)
    {
        edges_ = {0, axis.total};
        for (const Span& span : axis.spans)
            edges_.insert(edges_.end(), {span.start, span.end});
        std::sort(edges_.begin(), edges_.end());
        edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
        // What each edge must stand behind: an earlier edge and a number of
        // cells.
        std::vector<std::vector<std::pair<std::size_t, int>>> behind(edges_.size());
        for (std::size_t i = 0; i < axis.spans.size(); ++i) {
            const Span& span = axis.spans[i];
            if (span.end > span.start)
                behind[index(span.end)].push_back({index(span.start), axis.least[i]});
        }
        for (const auto& [first, second] : axis.apart)
            behind[index(axis.spans[second].start)].push_back({index(axis.spans[first].end), 1});
        cells_.resize(edges_.size());
        for (std::size_t k = 0; k < edges_.size(); ++k) {
            int cell = scaled(edges_[k], numerator, denominator);
            if (k > 0)
                cell = std::max(cell, cells_[k - 1]);
            for (const auto& [from, cells] : behind[k])
                cell = std::max(cell, cells_[from] + cells);
            cells_[k] = cell;
        }
    }

    int at(int units) const { return cells_[index(units)]; }

private:
    std::size_t index(int units) const
    {
        return std::size_t(std::lower_bound(edges_.begin(), edges_.end(), units) - edges_.begin());
    }

    std::vector<int> edges_;
    std::vector<int> cells_;
};

// Full size where it fits; else the largest scale that fits, tried a cell
// of the dialog's size at a time; else the one that comes closest.
Mapping fit(const Axis& axis, int room)
{
    Mapping best(axis, 1, axis.per_cell);
    if (best.at(axis.total) <= room || axis.total <= 0)
        return best;
    const int full = scaled(axis.total, 1, axis.per_cell);
    for (int target = std::min(full - 1, room); target >= 1; --target) {
        Mapping mapping(axis, target, axis.total);
        if (mapping.at(axis.total) <= room)
            return mapping;
        if (mapping.at(axis.total) < best.at(axis.total))
            best = std::move(mapping);
    }
    return best;
}

bool overlap(int start_a, int size_a, int start_b, int size_b)
{
    return start_a < start_b + size_b && start_b < start_a + size_a;
}

}  // namespace

int full_size_cells(int start, int length, int units_per_cell)
{
    return scaled(start + length, 1, units_per_cell) - scaled(start, 1, units_per_cell);
}

TemplateCells template_cells(const DialogTemplate& dialog, const std::vector<CellSize>& least, CellSize room)
{
    Axis across{dialog.cx, 4, {}, {}, {}};
    Axis down{dialog.cy, 8, {}, {}, {}};
    const std::size_t count = dialog.controls.size();
    for (std::size_t i = 0; i < count; ++i) {
        const ControlTemplate& c = dialog.controls[i];
        across.spans.push_back({c.x, c.x + c.cx});
        down.spans.push_back({c.y, c.y + c.cy});
        across.least.push_back(std::max(1, i < least.size() ? least[i].width : 1));
        down.least.push_back(std::max(1, i < least.size() ? least[i].height : 1));
    }
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < count; ++j) {
            const ControlTemplate& a = dialog.controls[i];
            const ControlTemplate& b = dialog.controls[j];
            const int right = a.x + a.cx;
            const int bottom = a.y + a.cy;
            if (overlap(a.y, a.cy, b.y, b.cy) && right <= b.x && full_size_cells(right, b.x - right, 4) >= 1)
                across.apart.push_back({i, j});
            if (overlap(a.x, a.cx, b.x, b.cx) && bottom <= b.y && full_size_cells(bottom, b.y - bottom, 8) >= 1)
                down.apart.push_back({i, j});
        }
    }
    const Mapping columns = fit(across, room.width);
    const Mapping rows = fit(down, room.height);
    TemplateCells cells{{std::max(1, columns.at(dialog.cx)), std::max(1, rows.at(dialog.cy))}, {}};
    for (std::size_t i = 0; i < count; ++i) {
        const ControlTemplate& c = dialog.controls[i];
        const int left = columns.at(c.x);
        const int top = rows.at(c.y);
        cells.controls.push_back({top, left, std::max(rows.at(c.y + c.cy) - top, down.least[i]),
                                  std::max(columns.at(c.x + c.cx) - left, across.least[i])});
    }
    return cells;
}
