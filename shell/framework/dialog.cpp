/*
 * Runs a modal dialog from resource template to result and drives its field exchange. DoModal
 * keeps an OpenDialog on its stack and attaches it to the window for the length of the run;
 * UpdateData and EndDialog do nothing without it. A refused field leaves DoDataExchange as an
 * exception that UpdateData turns into FALSE, so OnOK keeps the dialog open.
 */
#include "dialog.h"

#include "active_window.h"
#include "open_dialog.h"
#include "out_of_memory.h"
#include "win_app.h"

namespace {

// Thrown by CDataExchange::Fail, caught by UpdateData: never leaves the
// framework.
struct ExchangeStopped {};

}  // namespace

void CDataExchange::Fail()
{
    throw ExchangeStopped{};
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)          // void OnOK()
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)  // void OnCancel()
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal()
{
    const HINSTANCE resources = AfxGetResourceHandle();
    const DialogTemplate* dialog = resources ? resources->find_dialog(int(m_nIDTemplate)) : nullptr;
    if (!dialog)
        return -1;
    // A parent that is not open has no peer to be the owner, so the active window's peer takes its
    // place.
    const CWnd* parent = m_pParentWnd && m_pParentWnd->open_dialog() ? m_pParentWnd : nullptr;
    WindowPeer* owner = parent ? &parent->open_dialog()->peer() : active_window_peer();
    OpenDialog open(*this, *dialog, resources, owner);

    // Undone on every way out, so a dialog object can run again.
    struct Running {
        CDialog& dialog;
        Running(CDialog& d, OpenDialog* open) : dialog(d) { dialog.attach_open_dialog(open); }
        ~Running() { dialog.attach_open_dialog(nullptr); }
    } running(*this, &open);
    // Locals go in reverse order: active first, then running clears the attached pointer, and only
    // then the OpenDialog itself is destroyed.
    const ActiveWindow active(open.peer());

    // Stays true when OnInitDialog runs out of memory, so the dialog still runs and takes the
    // default focus.
    bool focus_first = true;
    reporting_out_of_memory([&] { focus_first = OnInitDialog() != FALSE; });
    return open.run_modal(focus_first);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    if (!open_dialog())
        return FALSE;
    CDataExchange exchange(this, bSaveAndValidate);
    try {
        // Also false when memory runs out part way; fields exchanged before that keep their new
        // values.
        return reporting_out_of_memory([&] { DoDataExchange(&exchange); });
    } catch (const ExchangeStopped&) {
        return FALSE;
    }
}

void CDialog::EndDialog(int nResult)
{
    if (open_dialog())
        open_dialog()->end(nResult);
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}
