// CDialog: a modal dialog built from a template of the program's resources,
// with dialog data exchange between the dialog's fields and its controls.
// DoModal creates the window and controls, runs OnInitDialog, shows the
// window and returns when EndDialog is called. The default OK handling takes
// the controls into the fields and closes only when that succeeds; Cancel
// closes. What keys send is the framework's rule (dialog_navigation.h):
// Enter IDOK or the default button's command (or a click on the focused
// button), Escape IDCANCEL; the close box sends SC_CLOSE, which cancels.
#pragma once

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

// Text boxes hold CString fields as bytes; a multi-line box's lines are
// joined by "\r\n" in the field, both ways.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// The same for a text whose first name_length bytes are a file name: the box
// shows them on one line, their line breaks as symbols, so that no name can
// pass for the text after it.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value, int name_length);
// A decimal integer with an optional sign and blanks around it, in the range
// of int. Anything else: the message "Please enter an integer.", the focus to
// the box, and the exchange stops there (the field keeps its value, later
// fields are not exchanged) and UpdateData returns FALSE.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
// The same without a sign, in the range of UINT; the message is "Please enter
// a positive integer.".
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);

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
