/*
 * Stands between the program's window object and the renderer's peer while a dialog is open. Text
 * and icons set by the program are kept here and passed to the peer; clicks, keys and menu choices
 * come back from the peer and go out through send as window messages. Controls are numbers to the
 * program but template positions to the peer, and index_of translates.
 */
#include "open_dialog.h"

#include "dialog_navigation.h"
#include "out_of_memory.h"
#include "shown_text.h"
#include "window_constants.h"
#include "wnd.h"

OpenDialog::OpenDialog(CWnd& wnd, const DialogTemplate& dialog_template, HINSTANCE resources, WindowPeer* owner)
    : wnd_(wnd), template_(dialog_template)
{
    // One entry for each control in template order, so the same index serves held_, the template's
    // controls and the peer.
    for (const ControlTemplate& control : dialog_template.controls)
        held_.push_back({CString(control.text ? control.text : "")});
    std::vector<ControlFace> faces = control_faces(dialog_template.controls);
    // A box no label names gets the name its program gives it.
    for (ControlFace& face : faces) {
        const char* name = resources ? resources->find_control_name(dialog_template.id, face.source->id) : nullptr;
        if (face.accessible_name.empty() && name)
            face.accessible_name = name;
    }
    // Created last, because the peer is given this object as its receiver of events and held_ must
    // have its entries by then.
    peer_ = renderer().create_dialog(dialog_template, faces, resources, *this, owner);
}

int OpenDialog::run_modal(bool focus_first)
{
    if (focus_first) {
        const int first = first_tab_stop(template_.controls);
        if (first >= 0)
            peer_->focus(first, FocusCause::Program);
    }
    return peer_->run_modal();
}

void OpenDialog::end(int result)
{
    peer_->end(result);
}

int OpenDialog::index_of(int id) const
{
    // Several controls may carry -1, so it identifies none of them. For any other repeated number
    // the first control in the template wins.
    if (id == -1)
        return -1;
    for (std::size_t i = 0; i < template_.controls.size(); ++i) {
        if (template_.controls[i].id == id)
            return int(i);
    }
    return -1;
}

CString OpenDialog::control_text(int id) const
{
    const int index = index_of(id);
    if (index < 0)
        return {};
    const Held& held = held_[std::size_t(index)];
    // Shown text need not turn back into the bytes that were set (a file name's line breaks are
    // shown as symbols), so the peer is asked only after an edit.
    if (!held.edited)
        return held.bytes;
    const bool multi_line = control_kind(template_.controls[std::size_t(index)]) == ControlKind::TextEdit;
    return typed_bytes(peer_->edited_text(index), multi_line);
}

void OpenDialog::set_control_text(int id, const CString& bytes, int name_length)
{
    const int index = index_of(id);
    if (index < 0)
        return;
    // The copy and the shown text are made before anything changes: when
    // memory runs out for either, the box keeps both its bytes and what it
    // shows.
    CString kept(bytes);
    const ControlTemplate& control = template_.controls[std::size_t(index)];
    switch (control_kind(control)) {
    case ControlKind::LineEdit:
    case ControlKind::TextEdit:
        peer_->set_text(index,
                        shown_text(bytes.GetString(), bytes.GetLength(),
                                   control_kind(control) == ControlKind::TextEdit, name_length),
                        -1);
        break;
    case ControlKind::Button: {
        // Only the shown text is split; held.bytes keeps the button's text as it was given.
        const MarkedText marked = split_mnemonic(bytes.GetString());
        peer_->set_text(index, marked.text, marked.mnemonic);
        break;
    }
    case ControlKind::Label:
        peer_->set_text(index, bytes.GetString(), -1);
        break;
    // Nothing is shown, but the bytes are still stored below and control_text returns them.
    case ControlKind::Icon:
        break;
    }
    Held& held = held_[std::size_t(index)];
    held.bytes = std::move(kept);
    // The box shows the program's text again, so control_text returns these exact bytes until the
    // next edit.
    held.edited = false;
}

void OpenDialog::focus_control(int id)
{
    const int index = index_of(id);
    if (index >= 0)
        peer_->focus(index, FocusCause::Program);
}

bool OpenDialog::has_system_menu() const
{
    return template_.style & WS_SYSMENU;
}

void OpenDialog::append_menu_item(bool separator, UINT command, const char* text)
{
    appended_menu_.push_back({separator, command, text ? text : ""});
}

HICON OpenDialog::set_icon(HICON icon, bool big)
{
    HICON& slot = big ? big_icon_ : small_icon_;
    const HICON previous = slot;
    slot = icon;
    // The peer takes both icons at once, so the one that did not change is passed again.
    peer_->set_icons(big_icon_, small_icon_);
    return previous;
}

LRESULT OpenDialog::window_message(UINT message, WPARAM wParam, LPARAM lParam)
{
    return send(message, wParam, lParam);
}

LRESULT OpenDialog::send(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The result stays 0 when the handler runs out of memory, and the exception does not travel on
    // into the renderer that delivered the input.
    reporting_out_of_memory([&] { result = wnd_.SendMessage(message, wParam, lParam); });
    return result;
}

bool OpenDialog::key_pressed(const KeyPress& key, int focused)
{
    const KeyAction action = key_action(template_.controls, has_system_menu(), focused, key);
    switch (action.kind) {
    // The one outcome that returns false and leaves the key to the control; Nothing returns true,
    // so that key is used up without effect.
    case KeyAction::Kind::ToControl:
        return false;
    case KeyAction::Kind::Nothing:
        break;
    case KeyAction::Kind::Command:
        // The action's value is a command number here, but a control's index in the Focus case
        // below.
        send(WM_COMMAND, MAKEWPARAM(WORD(action.value), BN_CLICKED));
        break;
    case KeyAction::Kind::Focus:
        peer_->focus(action.value, action.cause);
        break;
    case KeyAction::Kind::SystemMenu:
        open_system_menu(std::nullopt);
        break;
    }
    return true;
}

void OpenDialog::clicked(int control)
{
    // The peer reports an index, while message map entries match the control's number, cut here to
    // 16 bits.
    send(WM_COMMAND, MAKEWPARAM(WORD(template_.controls[std::size_t(control)].id), BN_CLICKED));
}

void OpenDialog::text_edited(int control)
{
    // From now on control_text reads the box from the peer instead of using the stored bytes.
    held_[std::size_t(control)].edited = true;
}

void OpenDialog::text_restored(int control)
{
    // The stored bytes were never overwritten by the edit, so clearing the mark is enough to make
    // them count again.
    held_[std::size_t(control)].edited = false;
}

void OpenDialog::context_click(int x, int y)
{
    if (has_system_menu())
        open_system_menu(std::pair{x, y});
}

std::vector<MenuEntry> OpenDialog::system_menu_entries()
{
    if (!has_system_menu())
        return {};
    // Built anew for each call, with the program's entries after the two fixed ones in the order
    // they were appended.
    std::vector<MenuEntry> entries{{false, SC_MINIMIZE, "Minimize"}, {false, SC_CLOSE, "Close"}};
    entries.insert(entries.end(), appended_menu_.begin(), appended_menu_.end());
    return entries;
}

// The position is empty when a key opens the menu and the clicked point for a context click.
// Without a choice no message is sent.
void OpenDialog::open_system_menu(std::optional<std::pair<int, int>> at)
{
    // The command is sent once the menu is gone, as the original does.
    if (const std::optional<UINT> chosen = peer_->run_system_menu(system_menu_entries(), at))
        send(WM_SYSCOMMAND, *chosen);
}
