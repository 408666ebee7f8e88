// CDialog: a modal dialog built from a template of the program's resources,
// with dialog data exchange between the dialog's fields and its controls.
// DoModal creates the window and controls, runs OnInitDialog, shows the
// window and returns when EndDialog is called. The default OK handling takes
// the controls into the fields and closes only when that succeeds; Cancel
// closes. What keys send is the framework's rule (dialog_navigation.h):
// Enter the default button's command (IDOK without one) or a click on the
// focused button, Escape IDCANCEL; the close box sends SC_CLOSE, which
// cancels.
#pragma once

#include "data_exchange.h"
#include "wnd.h"

class CDialog;

// The context of one exchange between fields and controls.
class CDataExchange {
public:
    CDataExchange(CDialog* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
    {
    }

    // Stops the exchange: UpdateData returns FALSE. The caller has told the
    // user why and moved the focus.
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;  // TRUE: controls into fields
    CDialog* m_pDlgWnd;
};

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Runs the dialog until EndDialog; returns its argument, or -1 when the
    // template is missing from the resources.
    virtual INT_PTR DoModal();
    // Called when the controls exist, before the window shows. TRUE: the
    // focus goes to the first tab stop; FALSE: the handler has set it.
    virtual BOOL OnInitDialog();
    // Pairs controls with fields through DDX_ calls; the base pairs none.
    virtual void DoDataExchange(CDataExchange* pDX);
    // TRUE: controls into fields; FALSE: fields into controls. FALSE when a
    // control's text is refused (or the window is not open).
    virtual BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // Ends the modal run with nResult once the current handler returns.
    void EndDialog(int nResult);

    // The default handling of IDOK and IDCANCEL (message map entries).
    virtual void OnOK();
    virtual void OnCancel();

    DECLARE_MESSAGE_MAP()

private:
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
};
