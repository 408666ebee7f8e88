// Device contexts: CPaintDC wraps the paint in progress of a window, for
// WM_PAINT handlers. Drawing goes through the renderer's painter of that
// paint; outside a paint, or for a window that is not open, nothing is drawn.
#pragma once

#include "handles.h"
#include "platform/win_types.h"

class CWnd;

class CDC {
public:
    HDC m_hDC = nullptr;

    // Draws the icon's picture of the system icon size with its top left
    // corner at x, y (client pixels; negative values clip).
    BOOL DrawIcon(int x, int y, HICON hIcon);
};

// Begins painting when constructed, ends when destroyed, like the original.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
};

// The free form of CDC::DrawIcon.
BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon);
