// The keyboard rules of a dialog, over a template of the test's own: no
// window, no renderer.
#include <gtest/gtest.h>

#include <array>

#include "dialog_navigation.h"
#include "window_constants.h"

namespace {

constexpr DWORD shown = WS_CHILD | WS_VISIBLE;
// The hidden box 13 cannot use this, as it would bring WS_VISIBLE along; its row spells out the
// other styles, so it is a tab stop that only its missing WS_VISIBLE takes out of the order.
constexpr DWORD box = shown | WS_BORDER | WS_TABSTOP;

//  0 button 20 "&Go"        tab stop, opens the first group
//  1 box 10                 multi-line, ES_WANTRETURN
//  2 box 11                 multi-line, no ES_WANTRETURN
//  3 box 12                 single line
//  4 box 13                 hidden
//  5 button 21 "Default"    BS_DEFPUSHBUTTON, no tab stop
//  6 label "&Name"          WS_GROUP: the second group starts here
//  7 box 15                 single line, the label's target
//  8 label "Salt & Vinegar" SS_NOPREFIX
//  9 label "Fish && &Chips" nothing after it takes the focus
const std::array<ControlTemplate, 10> controls = {{
    {"button", 20, "&Go", 0, 0, 0, 10, 10, shown | WS_TABSTOP, 0},
    {"edit", 10, nullptr, 0, 0, 0, 10, 10, box | ES_MULTILINE | ES_WANTRETURN, 0},
    {"edit", 11, nullptr, 0, 0, 0, 10, 10, box | ES_MULTILINE, 0},
    {"edit", 12, nullptr, 0, 0, 0, 10, 10, box, 0},
    {"edit", 13, nullptr, 0, 0, 0, 10, 10, WS_CHILD | WS_BORDER | WS_TABSTOP, 0},
    {"button", 21, "Default", 0, 0, 0, 10, 10, shown | BS_DEFPUSHBUTTON, 0},
    {"static", -1, "&Name", 0, 0, 0, 10, 10, shown | WS_GROUP, 0},
    {"edit", 15, nullptr, 0, 0, 0, 10, 10, box, 0},
    {"static", -1, "Salt & Vinegar", 0, 0, 0, 10, 10, shown | SS_NOPREFIX, 0},
    {"static", -1, "Fish && &Chips", 0, 0, 0, 10, 10, shown, 0},
}};

// Modifiers come in the order shift, ctrl, alt, so key(Name::Space, false, false, true) is
// Alt+Space. The character keeps its default, as these keys are told apart by name.
KeyPress key(KeyPress::Name name, bool shift = false, bool ctrl = false, bool alt = false)
{
    KeyPress press;
    press.name = name;
    press.shift = shift;
    press.ctrl = ctrl;
    press.alt = alt;
    return press;
}

// The press a held key sends again. It matters where a first press and a repeat differ: Space on a
// button clicks once, while Enter clicks on each repeat.
KeyPress repeated(KeyPress::Name name)
{
    KeyPress press = key(name);
    press.repeat = true;
    return press;
}

// Alt with a letter. The name keeps its default, so the letter alone says which mnemonic is meant.
KeyPress alt_char(char32_t character)
{
    KeyPress press;
    press.character = character;
    press.alt = true;
    return press;
}

using Kind = KeyAction::Kind;
using Name = KeyPress::Name;

}  // namespace

// Runs each key through key_action over the whole template, with a system menu present. A row is
// independent of the others, because the focus is passed in and nothing is kept between calls.
TEST(DialogNavigation, WhatEachKeyDoes)
{
    struct Row {
        const char* name;
        // Index into the template, not a control id; -1 means that nothing has the focus.
        int focused;
        KeyPress key;
        // The number after the kind depends on it: a control id for Command, a template index for
        // Focus. Enter on entry 0 gives 20, its id, while Tab from there gives 1, the index of box
        // 10.
        KeyAction action;
    };
    // Tab from 3 passes 4 (hidden), 5 (no tab stop) and 6 (a label) and lands on 7. Shift+Tab from
    // 0 wraps to 7 as well, since 8 and 9 are labels. Arrows stay between the WS_GROUP marks and
    // need no tab stop, so Up from 0 wraps to 5, the last entry before the group that starts at 6.
    // Focus moved by a label's mnemonic reports FocusCause::Tab, as if Tab had brought it there.
    const Row rows[] = {
        {"enter-on-button-clicks-it", 0, key(Name::Enter), {Kind::Command, 20}},
        {"enter-in-want-return-box-breaks-the-line", 1, key(Name::Enter), {Kind::ToControl}},
        {"enter-in-multi-line-box-without-want-return-is-default", 2, key(Name::Enter), {Kind::Command, 21}},
        {"enter-in-line-box-is-default", 3, key(Name::Enter), {Kind::Command, 21}},
        {"enter-without-focus-is-default", -1, key(Name::Enter), {Kind::Command, 21}},
        {"shift-enter-goes-to-the-control", 3, key(Name::Enter, true), {Kind::ToControl}},
        {"escape-cancels", 3, key(Name::Escape), {Kind::Command, IDCANCEL}},
        {"ctrl-escape-goes-to-the-control", 3, key(Name::Escape, false, true), {Kind::ToControl}},
        {"space-on-button-clicks-it", 0, key(Name::Space), {Kind::Command, 20}},
        {"space-in-box-is-typed", 3, key(Name::Space), {Kind::ToControl}},
        {"held-space-clicks-once", 0, repeated(Name::Space), {Kind::Nothing}},
        {"held-enter-clicks-again", 0, repeated(Name::Enter), {Kind::Command, 20}},
        {"alt-space-opens-system-menu", 3, key(Name::Space, false, false, true), {Kind::SystemMenu}},
        {"f10-opens-system-menu", 3, key(Name::F10), {Kind::SystemMenu}},
        {"shift-f10-opens-system-menu", 0, key(Name::F10, true), {Kind::SystemMenu}},
        {"menu-key-opens-system-menu", 1, key(Name::Menu), {Kind::SystemMenu}},
        {"ctrl-f10-goes-to-the-control", 3, key(Name::F10, false, true), {Kind::ToControl}},
        {"shift-f10-in-a-box-opens-system-menu", 1, key(Name::F10, true), {Kind::SystemMenu}},
        {"menu-key-in-a-box-opens-system-menu", 3, key(Name::Menu), {Kind::SystemMenu}},
        {"menu-key-without-focus-opens-system-menu", -1, key(Name::Menu), {Kind::SystemMenu}},
        {"ctrl-shift-f10-goes-to-the-control", 3, key(Name::F10, true, true), {Kind::ToControl}},
        {"tab-follows-template-order", 0, key(Name::Tab), {Kind::Focus, 1, FocusCause::Tab}},
        {"tab-skips-hidden-non-stops-and-labels", 3, key(Name::Tab), {Kind::Focus, 7, FocusCause::Tab}},
        {"tab-wraps-to-the-first", 7, key(Name::Tab), {Kind::Focus, 0, FocusCause::Tab}},
        {"shift-tab-wraps-to-the-last", 0, key(Name::Tab, true), {Kind::Focus, 7, FocusCause::Tab}},
        {"tab-from-nowhere-is-the-first-stop", -1, key(Name::Tab), {Kind::Focus, 0, FocusCause::Tab}},
        {"ctrl-tab-goes-to-the-control", 1, key(Name::Tab, false, true), {Kind::ToControl}},
        {"down-on-button-moves-in-group", 0, key(Name::Down), {Kind::Focus, 1, FocusCause::Arrow}},
        {"up-on-button-wraps-in-group-past-hidden", 0, key(Name::Up), {Kind::Focus, 5, FocusCause::Arrow}},
        {"down-wraps-to-group-start", 5, key(Name::Down), {Kind::Focus, 0, FocusCause::Arrow}},
        {"arrow-in-box-moves-the-cursor", 3, key(Name::Left), {Kind::ToControl}},
        {"label-mnemonic-focuses-its-target", 0, alt_char('n'), {Kind::Focus, 7, FocusCause::Tab}},
        {"mnemonic-ignores-case", 0, alt_char('N'), {Kind::Focus, 7, FocusCause::Tab}},
        {"button-mnemonic-clicks-it", 3, alt_char('g'), {Kind::Command, 20}},
        {"mnemonic-without-target-does-nothing", 0, alt_char('c'), {Kind::ToControl}},
        {"no-prefix-label-has-no-mnemonic", 0, alt_char('v'), {Kind::ToControl}},
        {"plain-letter-is-typed", 3, [] { KeyPress k; k.character = 'n'; return k; }(), {Kind::ToControl}},
    };
    for (const Row& row : rows) {
        // All rows share one expectation, so without the trace a failure would not say which key
        // it was.
        SCOPED_TRACE(row.name);
        // The second argument says whether the dialog has a system menu; the next test passes
        // false.
        EXPECT_EQ(key_action(controls, true, row.focused, row.key), row.action);
    }
}

// With no system menu, Alt+Space, F10, Shift+F10 and the Menu key go to the control instead of
// being swallowed. The last of these checks has the focus on a button, to show that this does not
// depend on being in a box.
TEST(DialogNavigation, WithoutSystemMenuOrDefaultButton)
{
    EXPECT_EQ(key_action(controls, false, 3, key(Name::Space, false, false, true)), KeyAction{Kind::ToControl});
    EXPECT_EQ(key_action(controls, false, 3, key(Name::F10)), KeyAction{Kind::ToControl});
    EXPECT_EQ(key_action(controls, false, 3, key(Name::Menu)), KeyAction{Kind::ToControl});
    EXPECT_EQ(key_action(controls, false, 3, key(Name::F10, true)), KeyAction{Kind::ToControl});
    EXPECT_EQ(key_action(controls, false, 0, key(Name::Menu)), KeyAction{Kind::ToControl});
    // Without a BS_DEFPUSHBUTTON Enter is IDOK.
    const std::span<const ControlTemplate> no_default(controls.data(), 5);
    // The five entries end just before the default button at index 5. The focus is on the
    // single-line box 12, which does not keep Enter for itself, so the key falls through to the
    // default command. The extra parentheses keep the comma inside the braces from splitting the
    // macro's arguments.
    EXPECT_EQ(key_action(no_default, true, 3, key(Name::Enter)), (KeyAction{Kind::Command, IDOK}));
    EXPECT_EQ(default_command(no_default), IDOK);
    // The id of the default button, not its index 5.
    EXPECT_EQ(default_command(controls), 21);
}

// Asks the focus helpers directly, by template index. -1 stands for no such control, so a caller
// has to check for it before using the result as an index.
TEST(DialogNavigation, FocusOrderAndGroups)
{
    // The stop that Tab reaches when nothing has the focus.
    EXPECT_EQ(first_tab_stop(controls), 0);
    EXPECT_EQ(first_tab_stop(std::span<const ControlTemplate>(controls.data() + 8, 2)), -1);  // labels only
    // The second group holds one control that takes the focus: nowhere to go.
    EXPECT_EQ(move_in_group(controls, 7, 1), -1);
    EXPECT_TRUE(takes_focus(controls[5]));   // a click reaches it, Tab does not
    EXPECT_FALSE(takes_focus(controls[4]));  // hidden
    EXPECT_FALSE(takes_focus(controls[6]));  // a label
}

// The mnemonic is an offset into the text after the marks are taken out, or -1 for none. In "Fish
// && &Chips" the C stands at 9, but the doubled ampersand shrinks to one and the mark before C
// goes, which leaves it at 7.
TEST(DialogNavigation, MnemonicMarks)
{
    struct Row {
        const char* name;
        const char* marked;
        std::string text;
        int mnemonic;
    };
    const Row rows[] = {
        {"first-letter", "&Name", "Name", 0},
        {"inside", "Sel&ect", "Select", 3},
        {"doubled-is-an-ampersand", "Fish && Chips", "Fish & Chips", -1},
        {"doubled-then-mark", "Fish && &Chips", "Fish & Chips", 7},
        {"first-mark-counts", "&a&b", "ab", 0},
        {"trailing-ampersand-stays", "Salt &", "Salt &", -1},
        {"no-marks", "OK", "OK", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const MarkedText plain = split_mnemonic(row.marked);
        EXPECT_EQ(plain.text, row.text);
        EXPECT_EQ(plain.mnemonic, row.mnemonic);
    }
}

// What is shown for a control combines its class and styles, its text without marks, and the
// lookup of a label's target among the entries after it.
TEST(DialogNavigation, FacesShowTextsWithTheirMnemonicsAndTheDefaultButton)
{
    struct Row {
        const char* name;
        int index;
        ControlKind kind;
        std::string text;
        int mnemonic;
        // Template index of the control a label's mnemonic leads to. A button has -1 even with a
        // mnemonic, because the key clicks the button itself.
        int target;
        bool default_button;
    };
    // Entry 9 loses its marks but also its mnemonic: split_mnemonic alone would give 7 for that
    // text, yet no control after the label can take the focus, so no letter is marked that would
    // do nothing.
    const Row rows[] = {
        {"button-keeps-its-mnemonic", 0, ControlKind::Button, "Go", 0, -1, false},
        {"box-without-text", 1, ControlKind::TextEdit, "", -1, -1, false},
        {"line-box", 3, ControlKind::LineEdit, "", -1, -1, false},
        {"default-button-marked-as-one", 5, ControlKind::Button, "Default", -1, -1, true},
        {"label-with-target", 6, ControlKind::Label, "Name", 0, 7, false},
        {"no-prefix-shown-as-it-is", 8, ControlKind::Label, "Salt & Vinegar", -1, -1, false},
        {"marks-removed-without-target", 9, ControlKind::Label, "Fish & Chips", -1, -1, false},
    };
    const std::vector<ControlFace> faces = control_faces(controls);
    // Faces run parallel to the template, one for each entry. The check has to stop the test on a
    // mismatch, since the loop below indexes without a bounds check.
    ASSERT_EQ(faces.size(), controls.size());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ControlFace& face = faces[std::size_t(row.index)];
        // Compares addresses: a face points at the template entry itself, so the template must
        // outlive the faces.
        EXPECT_EQ(face.source, &controls[std::size_t(row.index)]);
        EXPECT_EQ(face.kind, row.kind);
        EXPECT_EQ(face.text, row.text);
        EXPECT_EQ(face.mnemonic, row.mnemonic);
        EXPECT_EQ(face.mnemonic_target, row.target);
        EXPECT_EQ(face.default_button, row.default_button);
    }
}

TEST(DialogNavigation, IconStaticAndBoxTextFromTheTemplate)
{
    // The class is "static", as for a label; SS_ICON is what makes it an icon.
    const ControlTemplate icon{"static", -1, nullptr, 128, 0, 0, 20, 20, shown | SS_ICON, 0};
    EXPECT_EQ(control_kind(icon), ControlKind::Icon);
    // A box's template text shows as any bytes it is handed do.
    const ControlTemplate with_text[] = {{"edit", 1, "a\r\nb\x1B", 0, 0, 0, 10, 10, box | ES_MULTILINE, 0}};
    // CR LF becomes a single line feed, and the escape byte 0x1B is shown as U+241B, its visible
    // symbol.
    EXPECT_EQ(control_faces(with_text)[0].text, "a\nb\u241B");
}
