// Dialogs and resources the dialog tests run on either renderer: a stand-in
// for the drawer's main dialog on its real template 102 (the drawer's fields
// and exchange, a press counter instead of the draw), and a small resource
// table of the tests' own for cases the programs' templates do not have.
#pragma once

#include <functional>

#include "main_dialog.h"
#include "tolvaruna_resources.h"

class DrawerTemplateDialog : public MainDialog {
public:
    explicit DrawerTemplateDialog(UINT nIDTemplate = IDD_TOLVARUNA_DIALOG) : MainDialog(nIDTemplate) {}

    CString m_text;
    int m_maxNumber = 100109;
    UINT m_result = 1;

    int presses = 0;
    std::function<void(DrawerTemplateDialog&)> on_press;

    HICON icon() const { return m_hIcon; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnPress();

    DECLARE_MESSAGE_MAP()
};

// The tests' own table: the About box (100) with one OK button, no string
// 101, the drawer's icon group 128, and
//  200: a multi-line box without ES_WANTRETURN (10), a line box (11) and a
//       default button 12 "Go", no OK button;
//  201: no controls at all (the minimized icon's background stays plain);
//  202: button 21, a label "&Name" before box 20, read-only box 22, hidden
//       box 23, label 24 "Fish && &Chips" with no control after it, label
//       25 "Salt & Vinegar" with SS_NOPREFIX.
extern const ResourceTable test_resources;

// A test binary defines the application object MainDialog loads its icon
// through (test_app.cpp, or one of its own).

// Makes the table current for one test's lifetime.
class UsingResources {
public:
    explicit UsingResources(HINSTANCE resources) : previous_(AfxGetResourceHandle()) { AfxSetResourceHandle(resources); }
    ~UsingResources() { AfxSetResourceHandle(previous_); }

private:
    HINSTANCE previous_;
};
