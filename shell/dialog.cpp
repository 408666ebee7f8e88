#include "dialog.h"

#include <new>
#include <vector>

#include "active_window.h"
#include "renderer.h"
#include "win_app.h"

namespace {

// Thrown by CDataExchange::Fail, caught by UpdateData: never leaves the
// framework.
struct ExchangeStopped {};

// Memory that runs out in a handler or an exchange, and a CString that would
// pass INT_MAX bytes, arrive as std::bad_alloc: the framework shows its
// message and the program goes on. Returns false when step did not finish.
template <class Step>
bool reporting_out_of_memory(Step step)
{
    try {
        step();
        return true;
    } catch (const std::bad_alloc&) {
    }
    try {
        AfxMessageBox("Out of memory.");
    } catch (const std::bad_alloc&) {
        // Not even the message fits: going on silently still beats ending.
    }
    return false;
}

// Innermost last.
std::vector<CDialog*> running_dialogs;

// Hands the window's user actions to the dialog's message dispatch.
class DialogEvents final : public WindowEvents {
public:
    explicit DialogEvents(CDialog& dialog) : dialog_(dialog) {}

    LRESULT window_message(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT result = 0;
        reporting_out_of_memory([&] { result = dialog_.SendMessage(message, wParam, lParam); });
        return result;
    }

private:
    CDialog& dialog_;
};

}  // namespace

WindowPeer* active_window_peer()
{
    return running_dialogs.empty() ? nullptr : running_dialogs.back()->peer();
}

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
    WindowPeer* owner = m_pParentWnd && m_pParentWnd->peer() ? m_pParentWnd->peer() : active_window_peer();
    DialogEvents events(*this);
    const std::unique_ptr<WindowPeer> window = renderer().create_dialog(*dialog, resources, events, owner);

    // Undone on every way out, so a dialog object can run again.
    struct Running {
        CDialog& dialog;
        Running(CDialog& d, WindowPeer* peer) : dialog(d)
        {
            dialog.attach_peer(peer);
            running_dialogs.push_back(&dialog);
        }
        ~Running()
        {
            running_dialogs.pop_back();
            dialog.attach_peer(nullptr);
        }
    } running(*this, window.get());

    bool focus_first = true;
    reporting_out_of_memory([&] { focus_first = OnInitDialog() != FALSE; });
    return window->run_modal(focus_first);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    if (!peer())
        return FALSE;
    CDataExchange exchange(this, bSaveAndValidate);
    try {
        return reporting_out_of_memory([&] { DoDataExchange(&exchange); });
    } catch (const ExchangeStopped&) {
        return FALSE;
    }
}

void CDialog::EndDialog(int nResult)
{
    if (peer())
        peer()->end(nResult);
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
