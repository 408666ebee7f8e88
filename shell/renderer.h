// The narrow interface between the framework classes and a renderer that puts
// dialogs on a screen. The framework decides what messages mean; a renderer
// builds a template's window and controls, reports the user's actions as
// messages, and holds what is shown. Nothing here names a toolkit: the one
// renderer in use is made by the platform init file of its folder (qt/).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "handles.h"
#include "platform/cstring.h"
#include "progress_window.h"
#include "resources.h"

// Where a window's user actions arrive: the framework's message dispatch.
class WindowEvents {
public:
    virtual LRESULT window_message(UINT message, WPARAM wParam, LPARAM lParam) = 0;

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

// One open dialog window with its controls, built from a template.
//
// What the peer must do with keys and clicks (sent to WindowEvents):
// a clicked button: WM_COMMAND (id, BN_CLICKED); Enter: clicks the focused
// push button, inserts a line break in a multi-line ES_WANTRETURN box, else
// WM_COMMAND IDOK; Escape: WM_COMMAND IDCANCEL; the close box and the menu
// entries: WM_SYSCOMMAND with SC_CLOSE, SC_MINIMIZE or the appended number;
// a paint: WM_PAINT while paint_surface() answers.
class WindowPeer {
public:
    virtual ~WindowPeer() = default;

    // Shows the window modally and runs until end(); returns end's argument.
    // When end() came first, returns at once. focus_first: put the focus on
    // the first visible tab stop in template order.
    virtual int run_modal(bool focus_first) = 0;
    virtual void end(int result) = 0;

    // An edit box's bytes: exactly those last set when the user has not
    // changed the box since, else its text as UTF-8 with a multi-line box's
    // lines joined by "\r\n". Other controls: their text. Empty when the
    // template has no such control.
    virtual CString control_text(int id) const = 0;
    virtual void set_control_text(int id, const CString& bytes) = 0;
    virtual void focus_control(int id) = 0;

    // The system menu (WS_SYSMENU): the standard entries, then the appended
    // ones.
    virtual bool has_system_menu() const = 0;
    virtual void append_menu_item(bool separator, UINT command, const char* text) = 0;
    virtual void reset_system_menu() = 0;

    // Returns the icon of that size it replaces.
    virtual HICON set_icon(HICON icon, bool big) = 0;
    virtual bool is_minimized() const = 0;
    virtual void minimize() = 0;
    // The client area's size in pixels.
    virtual std::pair<int, int> client_size() const = 0;
    // The painter of the paint in progress, else null.
    virtual PaintSurface* paint_surface() = 0;
};

// What the file-open dialog is asked to show.
struct OpenFileRequest {
    // (description, patterns separated by ";") in the order given.
    std::vector<std::pair<std::string, std::string>> filters;
    std::string directory;     // empty: the working directory
    std::string initial_name;  // a file name or a pattern with * or ?
    std::string default_extension;
    bool file_must_exist = false;
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // Builds the window and controls of the template, hidden. owner: the
    // window it is modal over, or null.
    virtual std::unique_ptr<WindowPeer> create_dialog(const DialogTemplate& dialog, HINSTANCE resources,
                                                      WindowEvents& events, WindowPeer* owner) = 0;
    // Modal message with an OK button.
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

// The renderer for as long as it lives. Made by the platform init file; the
// framework starts one in AfxWinMain, tests start one in their main. A
// session started inside another shares its toolkit and hands the renderer
// back when it ends.
class RendererSession {
public:
    // argc and argv must outlive the session (the toolkit keeps them).
    RendererSession(int& argc, char** argv, const char* app_name = nullptr, const char* desktop_id = nullptr);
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

// Made by the platform init file of the renderer in use.
std::unique_ptr<Renderer> make_platform_renderer(int& argc, char** argv, const char* app_name,
                                                 const char* desktop_id);
