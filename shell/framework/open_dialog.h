// OpenDialog: one dialog while its window is open. It holds what the
// framework keeps of the window (each control's bytes as last set and
// whether the user has edited a box since, the system menu's appended
// entries, the icons) and turns the renderer's raw input into the dialog's
// messages by the keyboard rules of dialog_navigation.h. The window itself
// is the renderer's peer, which it owns. It draws nothing.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/cstring.h"
#include "renderer.h"

class CWnd;

class OpenDialog final : public WindowEvents {
public:
    // Builds the template's window, hidden, modal over owner (or none).
    OpenDialog(CWnd& wnd, const DialogTemplate& dialog_template, HINSTANCE resources, WindowPeer* owner);
    OpenDialog(const OpenDialog&) = delete;
    OpenDialog& operator=(const OpenDialog&) = delete;

    // Shows the window (focus_first: the focus on the first tab stop) and
    // runs until end; returns end's argument.
    int run_modal(bool focus_first);
    void end(int result);

    // A box's bytes: exactly those last set when the user has not edited it
    // since, else the bytes of what it shows (a multi-line box's lines
    // joined by "\r\n"). Other controls: their text. Empty for a number the
    // template does not have.
    CString control_text(int id) const;
    // name_length: the first bytes of a box's text are a file name, shown on
    // one line.
    void set_control_text(int id, const CString& bytes, int name_length = 0);
    // The focus to the control, its text selected.
    void focus_control(int id);

    bool has_system_menu() const;
    void append_menu_item(bool separator, UINT command, const char* text);
    // Returns the icon of that size it replaces.
    HICON set_icon(HICON icon, bool big);

    WindowPeer& peer() { return *peer_; }

    LRESULT window_message(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool key_pressed(const KeyPress& key, int focused) override;
    void clicked(int control) override;
    void text_edited(int control) override;
    void text_restored(int control) override;
    void context_click(int x, int y) override;
    std::vector<MenuEntry> system_menu_entries() override;

private:
    struct Held {
        CString bytes;
        bool edited = false;
    };

    int index_of(int id) const;
    // The message to the dialog, as every input reaches it.
    LRESULT send(UINT message, WPARAM wParam, LPARAM lParam = 0);
    void open_system_menu(std::optional<std::pair<int, int>> at);

    CWnd& wnd_;  // the program's window object, whose map takes the messages
    const DialogTemplate& template_;
    std::vector<Held> held_;
    std::vector<MenuEntry> appended_menu_;
    HICON big_icon_ = nullptr;
    HICON small_icon_ = nullptr;
    std::unique_ptr<WindowPeer> peer_;
};
