/*
 * Gives a main dialog its window icons, an About entry in the system menu and a drawn icon while
 * minimized. The constructor loads the one icon that the other methods share, through the
 * application object, which must therefore exist first.
 */
#include "main_dialog.h"

#include "icon_placement.h"

MainDialog::MainDialog(UINT nIDTemplate, CWnd* pParent)
    : CDialog(nIDTemplate, pParent), m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME))
{
}

BEGIN_MESSAGE_MAP(MainDialog, CDialog)
    ON_WM_SYSCOMMAND()     // void OnSysCommand(UINT nID, LPARAM lParam)
    ON_WM_PAINT()          // void OnPaint()
    ON_WM_QUERYDRAGICON()  // HCURSOR OnQueryDragIcon()
END_MESSAGE_MAP()

BOOL MainDialog::OnInitDialog()
{
    CDialog::OnInitDialog();

    if (CMenu* pSysMenu = GetSystemMenu(FALSE)) {
        CString strAboutMenu;
        AfxLoadString(IDS_ABOUTBOX, strAboutMenu);
        // Without the text not even the separator is added.
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    return TRUE;
}

void MainDialog::OnSysCommand(UINT nID, LPARAM lParam)
{
    // The low four bits are masked off before comparing: 0x0012 gives 0x0010 and opens the box,
    // 0x0020 goes to the base class.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void MainDialog::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    // The message carries the paint's device context, so dc must be constructed before it is sent.
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
    CRect rect;
    GetClientRect(&rect);
    const IconOrigin origin =
        centred_icon_origin(rect.Width(), rect.Height(), GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    dc.DrawIcon(origin.x, origin.y, m_hIcon);
}

HCURSOR MainDialog::OnQueryDragIcon()
{
    return m_hIcon;
}
