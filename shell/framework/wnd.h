// CWnd: a window as dialog code sees it: messages sent to it go through its
// message map, then its default processing; its system menu, icons,
// minimized state and client rectangle. The window on screen is a renderer
// peer that exists only while the window is open; a CWnd without one answers
// as a window that does not exist (no menu, zero rectangle, nothing drawn).
// CWnd does not create windows itself: CDialog does (dialog.h).
#pragma once

#include <memory>

#include "message_map.h"
#include "platform/cstring.h"

class OpenDialog;

struct CRect {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// A window's system menu. Appended entries show after the standard
// "Minimize" and "Close"; choosing one sends WM_SYSCOMMAND with its number.
class CMenu {
public:
    explicit CMenu(OpenDialog& open_dialog) : open_dialog_(open_dialog) {}

    // MF_STRING with a command number and a text ("&" marks the mnemonic),
    // or MF_SEPARATOR. FALSE for a string item without text.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, const char* lpszNewItem = nullptr);

private:
    OpenDialog& open_dialog_;
};

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Handles the message now: the message map first, the default processing
    // when no entry takes it.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // The system menu, owned by the window and valid while it is open; null
    // when the window has none or is not open. Dialog code asks with bRevert
    // FALSE; there is no revert to the standard menu, and TRUE gives null.
    CMenu* GetSystemMenu(BOOL bRevert);
    // Sets the big (taskbar, switcher) or small (title bar) icon; returns the
    // one it replaces.
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    BOOL IsIconic() const;
    // Left and top are 0; right and bottom the client size in pixels.
    void GetClientRect(CRect* lpRect) const;

    // The base handlers that program handlers pass unhandled cases on to.
    // System commands: SC_CLOSE cancels the dialog (IDCANCEL through the
    // map), SC_MINIMIZE minimizes, others are ignored.
    virtual void OnSysCommand(UINT nID, LPARAM lParam);
    // The controls draw themselves; the window paints nothing of its own.
    void OnPaint();

    // What the framework keeps of the window while it is open (open_dialog.h),
    // else null.
    OpenDialog* open_dialog() const { return open_dialog_; }

protected:
    // What a message no map entry takes does.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // For the class that opens the window.
    void attach_open_dialog(OpenDialog* open_dialog);

private:
    OpenDialog* open_dialog_ = nullptr;
    std::unique_ptr<CMenu> system_menu_;
};
