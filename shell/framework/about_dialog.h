// CAboutDlg: the modal About box of template IDD_ABOUTBOX. It handles no
// message and exchanges no field; its OK button, Escape and close box end it
// through the dialog's default handling.
#pragma once

#include "framework.h"
#include "resource_ids.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()
};
