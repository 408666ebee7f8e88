#include "accessible_names.h"

#include <optional>

#include "dialog_navigation.h"
#include "window_constants.h"

namespace {

bool overlap(int a, int a_size, int b, int b_size)
{
    return a < b + b_size && b < a + a_size;
}

// The gap in dialog units from a label to a box below it or to its right,
// or nothing when the box lies elsewhere.
std::optional<int> gap_to(const ControlTemplate& label, const ControlTemplate& box)
{
    std::optional<int> gap;
    const auto keep = [&gap](int candidate) {
        if (candidate >= 0 && (!gap || candidate < *gap))
            gap = candidate;
    };
    if (overlap(label.x, label.cx, box.x, box.cx))
        keep(box.y - (label.y + label.cy));
    if (overlap(label.y, label.cy, box.y, box.cy))
        keep(box.x - (label.x + label.cx));
    return gap;
}

bool is_box(const ControlTemplate& control)
{
    const ControlKind kind = control_kind(control);
    return kind == ControlKind::LineEdit || kind == ControlKind::TextEdit;
}

std::string label_text(const ControlTemplate& control)
{
    const std::string text = control.text ? control.text : "";
    return control.style & SS_NOPREFIX ? text : split_mnemonic(text).text;
}

}  // namespace

std::vector<std::string> accessible_names(std::span<const ControlTemplate> controls)
{
    std::vector<std::string> names(controls.size());
    // Per box, the gap to the label that names it so far.
    std::vector<std::optional<int>> named_at(controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlKind kind = control_kind(controls[i]);
        if (kind == ControlKind::Button)
            names[i] = split_mnemonic(controls[i].text ? controls[i].text : "").text;
        if (kind != ControlKind::Label)
            continue;
        names[i] = label_text(controls[i]);
        // The box nearest this label, the earlier in template order on a tie.
        std::optional<std::size_t> nearest;
        std::optional<int> nearest_gap;
        for (std::size_t j = 0; j < controls.size(); ++j) {
            const std::optional<int> gap = is_box(controls[j]) ? gap_to(controls[i], controls[j]) : std::nullopt;
            if (gap && (!nearest_gap || *gap < *nearest_gap)) {
                nearest = j;
                nearest_gap = gap;
            }
        }
        if (nearest && (!named_at[*nearest] || *nearest_gap < *named_at[*nearest])) {
            names[*nearest] = names[i];
            named_at[*nearest] = nearest_gap;
        }
    }
    return names;
}
