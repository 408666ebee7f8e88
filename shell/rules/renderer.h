// The narrow interface between the framework and a renderer that puts dialogs
// on a screen. A renderer draws a template's controls, reports what the user
// does as raw input (a key, a click, an edit, a right click, the close box)
// and carries out what the framework decides (move the focus, show a text,
// open the system menu, end the run). It decides nothing itself: which key
// does what, where the focus goes, what a box shows and holds are the
// framework's (dialog_navigation.h, open_dialog.h, shown_text.h). Nothing
// here names a toolkit; renderer_factories.h makes the renderers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "handles.h"
#include "progress_window.h"
#include "resources.h"

// What a control of the template is to a renderer.
enum class ControlKind { Button, LineEdit, TextEdit, Label, Icon };

// One control as the framework hands it to a renderer: the template's entry
// (position, size and style bits to draw by) and what it shows.
struct ControlFace {
    const ControlTemplate* source;
    ControlKind kind;
    // UTF-8 as shown, mnemonic marks removed. An edit box's lines are
    // separated by "\n".
    std::string text;
    // The byte offset in text of the character a mnemonic marks, else -1.
    int mnemonic = -1;
    // A label's mnemonic moves the focus to this control (an index into the
    // faces), else -1.
    int mnemonic_target = -1;
    // What screen readers call it (accessible_names.h); empty: nothing.
    std::string accessible_name;
    // The dialog's default button (BS_DEFPUSHBUTTON) looks like one; which
    // button Enter presses is the framework's all the same.
    bool default_button = false;
};

// The side of a window's icon and of an icon control's picture, in pixels
// (GetSystemMetrics(SM_CXICON)); a renderer without pixels counts it as
// units of its own.
inline constexpr int system_icon_size = 32;

// A key as the user pressed it, before anything decides what it does.
struct KeyPress {
    // F10 and Menu: the keys that open a window's menu where there is no
    // Alt+Space (a terminal's).
    enum class Name { Other, Enter, Escape, Space, Tab, Left, Up, Right, Down, F10, Menu };
    Name name = Name::Other;
    // For Other: the character the key stands for, lower case where it has
    // cases ('n' for Alt+N); 0 when none.
    char32_t character = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    // Repeated by the keyboard while held down.
    bool repeat = false;
};

// One entry of a system menu: a separator, or a text ("&" marks the
// mnemonic) with the command WM_SYSCOMMAND carries when it is chosen.
struct MenuEntry {
    bool separator;
    UINT command;
    std::string text;
};

// Where a window's raw input arrives: the framework. Controls are named by
// their index in the template (faces) order; -1 is none.
class WindowEvents {
public:
    // Messages as the window system sends them: WM_PAINT while
    // paint_surface() answers, WM_SYSCOMMAND SC_CLOSE for the close box,
    // WM_COMMAND IDCANCEL when the toolkit itself dismisses the window.
    virtual LRESULT window_message(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // A key pressed while control focused has the focus. True: the framework
    // took it; false: the control handles it as typing or editing.
    virtual bool key_pressed(const KeyPress& key, int focused) = 0;
    // A push button clicked with the mouse.
    virtual void clicked(int control) = 0;
    // The user changed an edit box's text (edited_text now differs from what
    // was set).
    virtual void text_edited(int control) = 0;
    // The user undid every change of the box: it shows what was set again.
    virtual void text_restored(int control) = 0;
    // A right click on the window outside any control, at x, y of the client
    // area.
    virtual void context_click(int x, int y) = 0;
    // The system menu's entries as they stand, none when the window has no
    // system menu. Where a renderer gives a box a context menu of its own
    // (the toolkit's edit menu; the terminal's boxes have none, their
    // copying is Ctrl+A and Ctrl+C), that menu ends with them; choosing one
    // of them there sends WM_SYSCOMMAND with its command, once the menu is
    // gone.
    virtual std::vector<MenuEntry> system_menu_entries() = 0;

protected:
    ~WindowEvents() = default;
};

// The painter of one paint in progress.
class PaintSurface {
public:
    virtual void draw_icon(int x, int y, HICON icon) = 0;
    virtual void erase_background() = 0;

protected:
    ~PaintSurface() = default;
};

// How the focus came to a control, so that each renderer can follow its own
// conventions for the cursor and the selection.
enum class FocusCause {
    Tab,      // Tab, Shift+Tab or a mnemonic: as the toolkit moves it by keyboard
    Arrow,    // an arrow key within a group: the box's selection is left alone
    Program,  // the framework put it there: an edit box's text is selected
};

// One open dialog window with its controls, built from a template.
class WindowPeer {
public:
    virtual ~WindowPeer() = default;

    // Shows the window modally and runs until end(); returns end's argument.
    // When end() came first, returns at once without showing the window.
    virtual int run_modal() = 0;
    virtual void end(int result) = 0;

    // What a control shows from now on (text and mnemonic as in ControlFace).
    // Not an edit by the user.
    virtual void set_text(int control, const std::string& shown, int mnemonic) = 0;
    // An edit box's text as the user left it: UTF-8, a multi-line box's lines
    // joined by "\n".
    virtual std::string edited_text(int control) const = 0;
    virtual void focus(int control, FocusCause cause) = 0;

    // Pops up the system menu over the window (at x, y of the client area,
    // or where the toolkit puts a menu opened by keyboard) and returns the
    // chosen entry's command once the menu is gone, or nothing.
    virtual std::optional<UINT> run_system_menu(const std::vector<MenuEntry>& entries,
                                                std::optional<std::pair<int, int>> at) = 0;

    // The window's icons (null: none of that size).
    virtual void set_icons(HICON big, HICON small) = 0;
    virtual bool is_minimized() const = 0;
    virtual void minimize() = 0;
    // The client area's size in the renderer's units (pixels, or cells).
    virtual std::pair<int, int> client_size() const = 0;
    // The painter of the paint in progress, else null.
    virtual PaintSurface* paint_surface() = 0;
};

// One entry of the file-open dialog's filter list. A pattern matches names
// case-insensitively; "*" matches every name.
struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;
};

// What the file-open dialog is asked to show, decided by the framework
// (file_dialog_request.h).
struct OpenFileRequest {
    std::vector<FileFilter> filters;  // in the order shown
    std::size_t selected_filter = 0;  // valid when filters is not empty
    std::string directory;            // the directory it opens in
    std::string initial_name;         // a file name to preselect, or empty
    std::string default_extension;    // added to a typed name without one
    bool file_must_exist = false;
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // Builds the window and controls of the template, hidden. owner: the
    // window it is modal over, or null (WS_EX_APPWINDOW asks for a window of
    // its own).
    virtual std::unique_ptr<WindowPeer> create_dialog(const DialogTemplate& dialog,
                                                      const std::vector<ControlFace>& controls,
                                                      HINSTANCE resources, WindowEvents& events,
                                                      WindowPeer* owner) = 0;
    // Modal message with an OK button; the text is shown as it is.
    virtual void message_box(const char* caption, const char* text, WindowPeer* owner) = 0;
    // Modal file-open dialog: the chosen path, or nothing when cancelled.
    virtual std::optional<std::string> open_file(const OpenFileRequest& request, WindowPeer* owner) = 0;
    // A progress window over no owner, shown at once.
    virtual std::unique_ptr<ProgressPeer> open_progress(const char* caption, const ProgressLines& lines) = 0;
};

// Ends the process at once with status, whatever other threads are doing:
// the renderer of the current session is shut down first (so a screen or a
// terminal is left as it was found); nothing else is run down.
[[noreturn]] void end_process(int status);

// The renderer for as long as it lives. The framework starts one in
// AfxWinMain, tests start one in their main. A session started inside
// another hands the renderer back when it ends.
class RendererSession {
public:
    explicit RendererSession(std::unique_ptr<Renderer> renderer);
    ~RendererSession();
    RendererSession(const RendererSession&) = delete;
    RendererSession& operator=(const RendererSession&) = delete;

private:
    friend void end_process(int status);

    std::unique_ptr<Renderer> renderer_;
    Renderer* previous_;
    RendererSession* previous_session_;
};

// The renderer of the current session. Using it without one is a fault of
// the caller (it aborts with a message).
Renderer& renderer();
