/*
 * Routes a window's messages and carries out their default effects. SendMessage tries the window's
 * own map, then the application's for commands, then DefWindowProc, which can itself send a new
 * command back through SendMessage. The window on screen is reached through open_dialog_, which
 * attach_open_dialog sets and which is null while no window is open, so the methods that need it
 * test it first.
 */
#include "wnd.h"

#include "open_dialog.h"
#include "win_app.h"

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, const char* lpszNewItem)
{
    const bool separator = (nFlags & MF_SEPARATOR) != 0;
    if (!separator && (!lpszNewItem || !*lpszNewItem))
        return FALSE;
    open_dialog_.append_menu_item(separator, UINT(nIDNewItem), separator ? "" : lpszNewItem);
    return TRUE;
}

CWnd::CWnd() = default;
CWnd::~CWnd() = default;

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (dispatch_message(message, wParam, lParam, result))
        return result;
    // Commands no window handles go to the application, as menu commands do
    // on the original platform.
    if (message == WM_COMMAND && AfxGetApp() && AfxGetApp()->dispatch_message(message, wParam, lParam, result))
        return result;
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_SYSCOMMAND:
        // The low four bits of a system command are the system's own.
        switch (UINT(wParam) & 0xFFF0) {
        case SC_CLOSE:
            // Closing becomes an ordinary IDCANCEL command, so a cancel handler in the window's
            // map runs for it too.
            SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            break;
        case SC_MINIMIZE:
            if (open_dialog_)
                open_dialog_->peer().minimize();
            break;
        }
        return 0;
    case WM_ICONERASEBKGND:
        // This message carries the drawing surface in wParam. The answer is 1 even without a
        // surface.
        if (HDC surface = reinterpret_cast<HDC>(wParam))
            surface->erase_background();
        return 1;
    default:
        return 0;
    }
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert)
{
    if (bRevert || !open_dialog_ || !open_dialog_->has_system_menu())
        return nullptr;
    // Made on the first request and kept, so later calls return the same menu.
    if (!system_menu_)
        system_menu_ = std::make_unique<CMenu>(*open_dialog_);
    return system_menu_.get();
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    return open_dialog_ ? open_dialog_->set_icon(hIcon, bBigIcon != FALSE) : nullptr;
}

BOOL CWnd::IsIconic() const
{
    return open_dialog_ && open_dialog_->peer().is_minimized();
}

void CWnd::GetClientRect(CRect* lpRect) const
{
    const auto [width, height] = open_dialog_ ? open_dialog_->peer().client_size() : std::pair{0, 0};
    *lpRect = CRect{0, 0, width, height};
}

void CWnd::OnSysCommand(UINT nID, LPARAM lParam)
{
    DefWindowProc(WM_SYSCOMMAND, nID, lParam);
}

void CWnd::OnPaint() {}

void CWnd::attach_open_dialog(OpenDialog* open_dialog)
{
    open_dialog_ = open_dialog;
    // The menu holds a reference to the dialog it was made for, so it must not outlive a change of
    // dialog.
    system_menu_.reset();
}
