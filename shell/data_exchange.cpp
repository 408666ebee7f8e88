/*
 * Carries one control's text to or from one field, in the direction that m_bSaveAndValidate sets.
 */
#include <string>

#include "dialog.h"
#include "integer_field.h"
#include "renderer.h"
#include "win_app.h"

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    WindowPeer* window = pDX->m_pDlgWnd->peer();
    if (pDX->m_bSaveAndValidate)
        value = window->control_text(nIDC);
    else
        window->set_control_text(nIDC, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    WindowPeer* window = pDX->m_pDlgWnd->peer();
    if (!pDX->m_bSaveAndValidate) {
        window->set_control_text(nIDC, CString(std::to_string(value).c_str()));
        return;
    }
    const CString text = window->control_text(nIDC);
    // Parsed apart from value, so a refused text leaves the field as it was.
    const std::optional<int> parsed = parse_integer_field(text.GetString(), text.GetLength());
    if (!parsed) {
        AfxMessageBox("Please enter an integer.");
        window->focus_control(nIDC);
        // Fail throws, so the message and the focus change have to come before it, and the empty
        // result is not dereferenced below.
        pDX->Fail();
    }
    value = *parsed;
}
