/*
 * Moves text and numbers between a dialog's fields and its controls, m_bSaveAndValidate choosing
 * the direction. The number overloads share one template and differ only in parser and message. An
 * exchange needs an open window, which UpdateData checks before it calls DoDataExchange.
 */
#include "data_exchange.h"

#include <string>

#include "dialog.h"
#include "integer_field.h"
#include "open_dialog.h"
#include "win_app.h"

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    DDX_Text(pDX, nIDC, value, 0);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value, int name_length)
{
    OpenDialog* open = pDX->m_pDlgWnd->open_dialog();
    if (pDX->m_bSaveAndValidate)
        value = open->control_text(nIDC);
    else
        open->set_control_text(nIDC, value, name_length);
}

namespace {

template <class Number, class Parse>
void exchange_number(CDataExchange* pDX, int nIDC, Number& value, Parse parse, const char* refusal)
{
    OpenDialog* open = pDX->m_pDlgWnd->open_dialog();
    if (!pDX->m_bSaveAndValidate) {
        open->set_control_text(nIDC, CString(std::to_string(value).c_str()));
        return;
    }
    const CString text = open->control_text(nIDC);
    const std::optional<Number> parsed = parse(text.GetString(), text.GetLength());
    if (!parsed) {
        AfxMessageBox(refusal);
        open->focus_control(nIDC);
        // Fail throws, so the message and the focus must come before it, and the assignment below
        // runs only with a parsed number.
        pDX->Fail();
    }
    value = *parsed;
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    exchange_number(pDX, nIDC, value, parse_integer_field, "Please enter an integer.");
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    exchange_number(pDX, nIDC, value, parse_unsigned_field, "Please enter a positive integer.");
}
