/*
 * Decides from a dialog's template alone what a key press does and what each control shows.
 * key_action takes the key and the focused index and returns an action for the caller to carry
 * out; it draws on the tab order, the group walk, the default button and the mnemonic search. All
 * of these sort controls through control_kind. control_faces splits marked texts with the same
 * split_mnemonic as the key search, so the marked letter on screen and the letter that reacts come
 * from one rule.
 */
#include "dialog_navigation.h"

#include <cstring>

#include "accessible_names.h"
#include "shown_text.h"
#include "window_constants.h"

namespace {

// Buttons and boxes; labels and icons never hold the focus.
bool can_hold_focus(ControlKind kind)
{
    return kind == ControlKind::Button || kind == ControlKind::LineEdit || kind == ControlKind::TextEdit;
}

bool is_label_with_marks(const ControlTemplate& control)
{
    return control_kind(control) == ControlKind::Label && !(control.style & SS_NOPREFIX);
}

bool is_default_button(const ControlTemplate& control)
{
    // The low four style bits hold one button type as a number, so they are compared whole.
    // Testing BS_DEFPUSHBUTTON (1) as a flag would also accept other odd types, such as an
    // automatic check box (3).
    return control_kind(control) == ControlKind::Button && (control.style & 0x0F) == BS_DEFPUSHBUTTON;
}

// The mnemonic character of a marked text, lower case for ASCII letters; 0
// when it has none. Only single-byte mnemonics match keys.
char32_t mnemonic_char(const char* text)
{
    const MarkedText marked = split_mnemonic(text ? text : "");
    if (marked.mnemonic < 0)
        return 0;
    // Read as unsigned: where char is signed, a byte from 0x80 up would be negative and slip past
    // the test below.
    const auto c = static_cast<unsigned char>(marked.text[std::size_t(marked.mnemonic)]);
    if (c >= 0x80)
        return 0;
    return c >= 'A' && c <= 'Z' ? char32_t(c - 'A' + 'a') : char32_t(c);
}

// Returns the first match in template order. The character must not be 0, because mnemonic_char
// gives 0 for a control without a mnemonic and such a control would then match; key_action checks
// this before it calls.
KeyAction mnemonic_action(std::span<const ControlTemplate> controls, char32_t character)
{
    const char32_t wanted = character >= 'A' && character <= 'Z' ? character - 'A' + 'a' : character;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlTemplate& control = controls[i];
        const bool label = is_label_with_marks(control);
        if ((!label && control_kind(control) != ControlKind::Button) || mnemonic_char(control.text) != wanted)
            continue;
        if (!label)
            return {KeyAction::Kind::Command, control.id};
        // A label whose mnemonic leads nowhere does not end the search, so a later control with
        // the same letter can still answer.
        const int target = mnemonic_target(controls, int(i));
        if (target >= 0)
            return {KeyAction::Kind::Focus, target, FocusCause::Tab};
    }
    return {KeyAction::Kind::ToControl};
}

}  // namespace

ControlKind control_kind(const ControlTemplate& control)
{
    if (std::strcmp(control.window_class, "button") == 0)
        return ControlKind::Button;
    if (std::strcmp(control.window_class, "edit") == 0)
        return control.style & ES_MULTILINE ? ControlKind::TextEdit : ControlKind::LineEdit;
    // Whatever is neither a button nor an edit box is read as a static. Its type is a number under
    // SS_TYPEMASK, not a flag.
    return (control.style & SS_TYPEMASK) == SS_ICON ? ControlKind::Icon : ControlKind::Label;
}

bool takes_focus(const ControlTemplate& control)
{
    return can_hold_focus(control_kind(control)) && (control.style & WS_VISIBLE);
}

int first_tab_stop(std::span<const ControlTemplate> controls)
{
    return next_tab_stop(controls, -1, false);
}

int next_tab_stop(std::span<const ControlTemplate> controls, int from, bool backwards)
{
    const int count = int(controls.size());
    if (count == 0)
        return -1;
    // From nowhere, forwards starts at the first control, backwards at the last.
    int start = from;
    if (from < 0)
        start = backwards ? 0 : count - 1;
    // k runs up to count itself, so the starting control is tried last: when it is the only tab
    // stop, Tab stays on it instead of finding none.
    for (int k = 1; k <= count; ++k) {
        // The remainder of a negative number is negative in C++, hence the added count. With 5
        // controls, backwards from 0, -1 % 5 is -1, and adding 5 gives 4, the last control.
        const int i = ((start + (backwards ? -k : k)) % count + count) % count;
        const ControlTemplate& control = controls[std::size_t(i)];
        if ((control.style & WS_TABSTOP) && takes_focus(control))
            return i;
    }
    return -1;
}

// from must be a valid index, since it is used unchecked; key_action calls this only with a
// focused button.
int move_in_group(std::span<const ControlTemplate> controls, int from, int step)
{
    const auto index = std::size_t(from);
    std::size_t first = index;
    while (first > 0 && !(controls[first].style & WS_GROUP))
        --first;
    // Starts one past from, so that a WS_GROUP on from itself opens its group and does not close
    // it.
    std::size_t end = index + 1;
    while (end < controls.size() && !(controls[end].style & WS_GROUP))
        ++end;
    const int count = int(end - first);
    const int position = int(index - first);
    // k stops short of count, so from itself is never the answer, unlike in next_tab_stop. In a
    // group at indexes 3 to 6, a step of 1 from 6 has position 3 and count 4: (3 + 1) % 4 is 0,
    // which is index 3.
    for (int k = 1; k < count; ++k) {
        const std::size_t i = first + std::size_t(((position + step * k) % count + count) % count);
        if (takes_focus(controls[i]))
            return int(i);
    }
    return -1;
}

// Only the first mark becomes the mnemonic, though later marks are removed too. "Save && E&xit"
// becomes "Save & Exit" with mnemonic 8, the offset of the "x" in the plain text, not in the
// marked one.
MarkedText split_mnemonic(const std::string& marked)
{
    MarkedText plain;
    for (std::size_t i = 0; i < marked.size(); ++i) {
        // A lone "&" at the very end has nothing to mark and stays as text.
        if (marked[i] == '&' && i + 1 < marked.size()) {
            ++i;
            if (marked[i] != '&' && plain.mnemonic < 0)
                plain.mnemonic = int(plain.text.size());
        }
        plain.text += marked[i];
    }
    return plain;
}

int mnemonic_target(std::span<const ControlTemplate> controls, int label)
{
    const ControlTemplate& control = controls[std::size_t(label)];
    if (!is_label_with_marks(control) || split_mnemonic(control.text ? control.text : "").mnemonic < 0)
        return -1;
    // The next control that can hold the focus at all, shown or not.
    for (std::size_t j = std::size_t(label) + 1; j < controls.size(); ++j) {
        // A hidden box still claims its label, which keeps the mnemonic from jumping on to a later
        // control that the label does not belong to.
        if (can_hold_focus(control_kind(controls[j])))
            return int(j);
    }
    return -1;
}

std::vector<ControlFace> control_faces(std::span<const ControlTemplate> controls)
{
    std::vector<ControlFace> faces;
    // Worked out for the whole template at once, because a box gets its name from a label
    // elsewhere in it. The list has one name per control, so each can be moved out by the same
    // index.
    std::vector<std::string> names = accessible_names(controls);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlTemplate& control = controls[i];
        // The face gets the address of the template's own control, so the controls must outlive
        // the faces. The mnemonic and its target start as -1, and edit boxes and icons keep them
        // so.
        ControlFace face{&control, control_kind(control), {}, -1, -1, std::move(names[i]),
                         is_default_button(control)};
        const std::string text = control.text ? control.text : "";
        switch (face.kind) {
        case ControlKind::LineEdit:
        case ControlKind::TextEdit:
            face.text = shown_text(text.data(), int(text.size()), face.kind == ControlKind::TextEdit);
            break;
        case ControlKind::Button: {
            MarkedText marked = split_mnemonic(text);
            face.text = std::move(marked.text);
            face.mnemonic = marked.mnemonic;
            break;
        }
        case ControlKind::Label:
            if (control.style & SS_NOPREFIX) {
                face.text = text;
            } else {
                MarkedText marked = split_mnemonic(text);
                face.text = std::move(marked.text);
                face.mnemonic_target = mnemonic_target(controls, int(i));
                // A mnemonic with nowhere to go is no mnemonic.
                face.mnemonic = face.mnemonic_target >= 0 ? marked.mnemonic : -1;
            }
            break;
        case ControlKind::Icon:
            break;
        }
        faces.push_back(std::move(face));
    }
    return faces;
}

int default_command(std::span<const ControlTemplate> controls)
{
    int command = IDOK;
    for (const ControlTemplate& control : controls) {
        if (is_default_button(control))
            command = control.id;
    }
    return command;
}

KeyAction key_action(std::span<const ControlTemplate> controls, bool has_system_menu, int focused,
                     const KeyPress& key)
{
    using Kind = KeyAction::Kind;
    using Name = KeyPress::Name;
    // An index outside the template, such as -1 for no focus, leaves control null.
    const ControlTemplate* control = focused >= 0 && std::size_t(focused) < controls.size()
                                         ? &controls[std::size_t(focused)]
                                         : nullptr;
    // Without a focused control the kind reads as Label, which no test below looks for. A kind of
    // TextEdit, or on_button, therefore proves that control is not null before it is used.
    const ControlKind kind = control ? control_kind(*control) : ControlKind::Label;
    const bool on_button = control && kind == ControlKind::Button;
    const bool plain = !key.shift && !key.ctrl && !key.alt;
    switch (key.name) {
    case Name::Enter:
        if (!plain || (kind == ControlKind::TextEdit && (control->style & ES_WANTRETURN)))
            return {Kind::ToControl};
        return {Kind::Command, on_button ? control->id : default_command(controls)};
    case Name::Escape:
        return plain ? KeyAction{Kind::Command, IDCANCEL} : KeyAction{Kind::ToControl};
    case Name::Space:
        // Stands before the test of plain, which is false whenever Alt is down.
        if (key.alt && !key.shift && !key.ctrl)
            return has_system_menu ? KeyAction{Kind::SystemMenu} : KeyAction{Kind::ToControl};
        if (!plain || !on_button)
            return {Kind::ToControl};
        // A repeat is swallowed, not passed to the control, so holding the key gives one click.
        return key.repeat ? KeyAction{Kind::Nothing} : KeyAction{Kind::Command, control->id};
    case Name::F10:
    case Name::Menu:
        // Shift is let through with F10 but not with the Menu key.
        if (key.ctrl || key.alt || (key.shift && key.name == Name::Menu))
            return {Kind::ToControl};
        return has_system_menu ? KeyAction{Kind::SystemMenu} : KeyAction{Kind::ToControl};
    case Name::Tab: {
        // Shift is not tested here because it chooses the direction below.
        if (key.ctrl || key.alt)
            return {Kind::ToControl};
        const int next = next_tab_stop(controls, focused, key.shift);
        // With no tab stop the key still counts as taken, so it does not reach the focused
        // control.
        return next >= 0 ? KeyAction{Kind::Focus, next, FocusCause::Tab} : KeyAction{Kind::Nothing};
    }
    case Name::Left:
    case Name::Up:
    case Name::Right:
    case Name::Down: {
        if (!plain || !on_button)
            return {Kind::ToControl};
        const int step = key.name == Name::Left || key.name == Name::Up ? -1 : 1;
        const int next = move_in_group(controls, focused, step);
        return next >= 0 ? KeyAction{Kind::Focus, next, FocusCause::Arrow} : KeyAction{Kind::Nothing};
    }
    case Name::Other:
        if (key.alt && !key.ctrl && key.character)
            return mnemonic_action(controls, key.character);
        return {Kind::ToControl};
    }
    return {Kind::ToControl};
}
