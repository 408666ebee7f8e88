// CTolvarunaApp: tolvaruna's application object. Its start routine runs the
// main dialog as a local object and ends the program when it closes. It
// handles no command of its own beyond the framework's Help.
#pragma once

#include "framework.h"

class CTolvarunaApp : public CWinApp {
public:
    CTolvarunaApp();

    // Runs the main dialog; always FALSE, so no message loop follows.
    BOOL InitInstance() override;
    // The base's idle hook, unchanged.
    BOOL OnIdle(LONG lCount) override;

    DECLARE_MESSAGE_MAP()
};

extern CTolvarunaApp theApp;
