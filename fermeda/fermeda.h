// CFermedaApp: fermeda's application object. Its start routine builds the
// main dialog on the heap, makes it the walk's target (main_dlg) and the
// application's main window, runs it modally and ends the program when it
// closes. It handles no command of its own beyond the framework's Help.
#pragma once

#include "framework.h"

class CFermedaApp : public CWinApp {
public:
    CFermedaApp();

    // Runs the main dialog; always FALSE, so no message loop follows.
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CFermedaApp theApp;
