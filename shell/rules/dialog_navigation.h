// The keyboard rules of a dialog over its template's controls: what each
// control is, which take the focus, the tab order, groups, mnemonics, the
// default button and what a key does. Pure functions of the template; the
// open dialog (open_dialog.h) carries their decisions out through the
// renderer. Controls are named by their index in template order; -1 is none.
// Nothing here draws or keeps state.
#pragma once

#include <span>
#include <string>

#include "renderer.h"

ControlKind control_kind(const ControlTemplate& control);

// A button or an edit box that is shown: the focus can go there, by a click
// if not by Tab.
bool takes_focus(const ControlTemplate& control);

// The first control in template order that Tab reaches (WS_TABSTOP and
// takes_focus), or -1.
int first_tab_stop(std::span<const ControlTemplate> controls);

// The next (or, backwards, the previous) control that Tab reaches after
// from, wrapping around; -1 when there is none. from may be -1.
int next_tab_stop(std::span<const ControlTemplate> controls, int from, bool backwards);

// The control an arrow key moves to from within from's group: a group runs
// from a WS_GROUP control (or the first) to the next one; the move wraps
// inside it and skips controls that do not take the focus. -1 when no other
// control of the group takes it.
int move_in_group(std::span<const ControlTemplate> controls, int from, int step);

// A text with "&" marks: "&x" marks x as the mnemonic, "&&" is one "&".
struct MarkedText {
    std::string text;   // without the marks
    int mnemonic = -1;  // byte offset of the marked character, else -1
};
MarkedText split_mnemonic(const std::string& marked);

// The control a label's mnemonic moves the focus to: the next button or box
// after it in template order. -1 for a label with SS_NOPREFIX or no "&".
int mnemonic_target(std::span<const ControlTemplate> controls, int label);

// What the framework hands a renderer for each control: kind and shown text
// ("&" marks resolved: kept as a mnemonic where one applies, else removed;
// SS_NOPREFIX text shown as it is).
std::vector<ControlFace> control_faces(std::span<const ControlTemplate> controls);

// The command of the default button (the last BS_DEFPUSHBUTTON), IDOK when
// there is none.
int default_command(std::span<const ControlTemplate> controls);

// What a key does.
struct KeyAction {
    enum class Kind {
        ToControl,   // not a dialog key: the focused control uses it
        Nothing,     // taken, with no effect
        Command,     // WM_COMMAND with value as the command, BN_CLICKED
        Focus,       // the focus to control value, by cause
        SystemMenu,  // open the system menu
    };
    Kind kind;
    int value = 0;
    FocusCause cause = FocusCause::Tab;

    bool operator==(const KeyAction&) const = default;
};

// Enter: a line break in a multi-line ES_WANTRETURN box, a click on a
// focused button, else the default command. Space: a click on a focused
// button, once however long it is held. Escape: IDCANCEL. Alt+Space: the
// system menu, when the window has one; so do F10, Shift+F10 and the Menu
// key, with the focus anywhere. Tab and Shift+Tab: the next and previous
// tab stop. Arrows on a button: the other controls of its group. Alt+letter:
// a label's mnemonic focuses its target, a button's clicks it. Keys with
// other modifiers go to the control.
KeyAction key_action(std::span<const ControlTemplate> controls, bool has_system_menu, int focused,
                     const KeyPress& key);
