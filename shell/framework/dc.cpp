#include "dc.h"

#include "open_dialog.h"
#include "wnd.h"

BOOL CDC::DrawIcon(int x, int y, HICON hIcon)
{
    return ::DrawIcon(m_hDC, x, y, hIcon);
}

BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon)
{
    if (!hDC || !hIcon)
        return FALSE;
    hDC->draw_icon(x, y, hIcon);
    return TRUE;
}

// The paint itself is the renderer's: it began before WM_PAINT was sent and
// ends when the handler has returned.
CPaintDC::CPaintDC(CWnd* pWnd)
{
    m_hDC = pWnd && pWnd->open_dialog() ? pWnd->open_dialog()->peer().paint_surface() : nullptr;
}

CPaintDC::~CPaintDC() = default;
