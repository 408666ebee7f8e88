// MainDialog: the window chores both programs' main dialogs share. It holds
// the application icon, adds the About entry to the system menu and sets the
// window icons when the dialog initialises, opens the About box for system
// commands 0x0010 to 0x001F, and draws the icon centred while the window is
// minimized. It has no controls or fields of its own: the program's dialog
// derives from it, chains its message map to it and calls its OnInitDialog
// first in its own.
#pragma once

#include "about_dialog.h"
#include "framework.h"
#include "resource_ids.h"

class MainDialog : public CDialog {
public:
    // Loads m_hIcon (IDR_MAINFRAME) through the application object.
    explicit MainDialog(UINT nIDTemplate, CWnd* pParent = nullptr);

protected:
    // CDialog's initialisation, then the system-menu entry, then the big and
    // the small window icon. Returns TRUE.
    BOOL OnInitDialog() override;

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam) override;
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();

    HICON m_hIcon;

    DECLARE_MESSAGE_MAP()
};
