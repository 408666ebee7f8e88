#include "tolvaruna.h"

#include "tolvarunadlg.h"

BEGIN_MESSAGE_MAP(CTolvarunaApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)  // void OnHelp()
END_MESSAGE_MAP()

// A null name: the framework's default names the program.
CTolvarunaApp::CTolvarunaApp() : CWinApp(nullptr) {}

CTolvarunaApp theApp;

BOOL CTolvarunaApp::InitInstance()
{
    AfxEnableControlContainer(nullptr);

    CTolvarunaDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    return FALSE;
}

BOOL CTolvarunaApp::OnIdle(LONG lCount)
{
    return CWinApp::OnIdle(lCount);
}
