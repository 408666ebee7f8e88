#include "fermeda.h"

#include "fermedadlg.h"

BEGIN_MESSAGE_MAP(CFermedaApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)  // void OnHelp()
END_MESSAGE_MAP()

// A null name: the framework's default names the program.
CFermedaApp::CFermedaApp() : CWinApp(nullptr) {}

CFermedaApp theApp;

BOOL CFermedaApp::InitInstance()
{
    AfxEnableControlContainer(nullptr);

    // Never freed: nothing uses it after the run, and main_dlg keeps pointing
    // to it until the process ends.
    CFermedaDlg* dlg = new CFermedaDlg();
    // Set before the run: the walk writes into the dialog while it initialises.
    main_dlg = dlg;
    m_pMainWnd = dlg;
    dlg->DoModal();
    return FALSE;
}
