// CWinApp, the program's one application object, and the framework's start
// routine and global calls: the resources in use, strings and icons by
// number, the framework's message box and the system metrics.
// AfxWinMain starts the renderer, calls InitInstance and ends; it runs no
// message loop of the application's own, whatever InitInstance returns.
#pragma once

#include "message_map.h"
#include "platform/cstring.h"
#include "resources.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
    // Becomes the object AfxGetApp returns. The name titles the framework's
    // messages; without one, AfxWinMain names the program after its
    // executable.
    explicit CWinApp(const char* lpszAppName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance();
    // Idle-time work between messages; TRUE asks for another call. The base
    // has none and returns FALSE.
    virtual BOOL OnIdle(LONG lCount);

    // The icon group of the resources in use, or null.
    HICON LoadIcon(UINT nIDResource) const;

    // The Help command: no program has help content, so it does nothing.
    afx_msg void OnHelp();

    CWnd* m_pMainWnd = nullptr;
    const char* m_pszAppName;

    DECLARE_MESSAGE_MAP()
};

// The programs' main: makes resources the ones in use, reads the command
// line, starts the renderer, runs theApp's InitInstance and returns the exit
// status: 0 after the run, the command line's status when it asks for no
// dialog (command_line.h), 1 without an application object or a renderer
// that can start.
int AfxWinMain(HINSTANCE resources, int argc, char** argv);

// The manager of embedded controls: none exist, so this does nothing.
void AfxEnableControlContainer(void* pOccManager = nullptr);

CWinApp* AfxGetApp();

void AfxSetResourceHandle(HINSTANCE resources);
HINSTANCE AfxGetResourceHandle();

// The string of the resources in use; when missing, out is emptied and the
// result is FALSE.
BOOL AfxLoadString(UINT nID, CString& out);

// The framework's message: modal over the active dialog, with an OK button.
// Returns IDOK.
int AfxMessageBox(const char* lpszText);

// SM_CXICON and SM_CYICON: 32. Other indices: 0.
int GetSystemMetrics(int nIndex);
