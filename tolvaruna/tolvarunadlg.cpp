#include "tolvarunadlg.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

#include "draw_rules.h"
#include "platform/current_directory.h"
#include "platform/open_regular.h"
#include "platform/perf_counter.h"
#include "shown_text.h"
#include "word_file.h"

namespace {

// Appended to the working directory to form the file dialog's initial name.
constexpr char txt_pattern[] = "/*.TXT";

}  // namespace

std::FILE* open_word_file(const char* path)
{
    const int fd = open_regular_file(path);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, "rb");
    if (!file)
        close(fd);
    return file;
}

CTolvarunaDlg::CTolvarunaDlg(CWnd* pParent) : MainDialog(IDD_TOLVARUNA_DIALOG, pParent)
{
    m_text = "";
    m_maxNumber = 100109;
    m_result = 1;
}

void CTolvarunaDlg::DoDataExchange(CDataExchange* pDX)
{
    MainDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TEXT, m_text);
    DDX_Text(pDX, IDC_MAX_NUMBER, m_maxNumber);
    DDX_Text(pDX, IDC_RESULT, m_result);
}

// The system-menu, paint and drag-icon entries come from MainDialog's map.
BEGIN_MESSAGE_MAP(CTolvarunaDlg, MainDialog)
    ON_BN_CLICKED(IDC_PRESS, &CTolvarunaDlg::OnPress)                        // void OnPress()
    ON_BN_CLICKED(IDC_WORD_MODE, &CTolvarunaDlg::OnWordMode)                 // void OnWordMode()
    ON_BN_CLICKED(IDC_NUMBER_MODE, &CTolvarunaDlg::OnNumberMode)             // void OnNumberMode()
    ON_BN_CLICKED(IDC_SELECT_WORD_FILE, &CTolvarunaDlg::OnSelectWordFile)    // void OnSelectWordFile()
END_MESSAGE_MAP()

BOOL CTolvarunaDlg::OnInitDialog()
{
    MainDialog::OnInitDialog();
    // Not shown: the box keeps 100109. It is what a first refused entry falls
    // back to.
    m_maxNumber = 1448;
    return TRUE;
}

void CTolvarunaDlg::OnPress()
{
    // The moment of the click decides, whatever the exchange costs.
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    UpdateData(TRUE);
    draw_press(count.QuadPart, m_text, m_maxNumber, m_result);
    UpdateData(FALSE);
}

void CTolvarunaDlg::OnWordMode()
{
    UpdateData(TRUE);
    set_word_mode(m_result);
    UpdateData(FALSE);
}

void CTolvarunaDlg::OnNumberMode()
{
    UpdateData(TRUE);
    set_number_mode(m_result);
    UpdateData(FALSE);
}

void CTolvarunaDlg::OnSelectWordFile()
{
    CFileDialog d(TRUE, "Txt", "", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                  "Text Files (*.Txt)|*.Txt|All Files (*.*)|*.*||", nullptr, 0, TRUE);

    // Room for any Linux path and the pattern. "." stands in for a working
    // directory that cannot be obtained, so the dialog still opens somewhere.
    char cur_dir[PATH_BUFFER_SIZE + sizeof txt_pattern - 1] = ".";
    GetCurrentDirectoryA(PATH_BUFFER_SIZE, cur_dir);
    std::strcat(cur_dir, txt_pattern);
    // nMaxFile stays the dialog's default, which cur_dir holds.
    d.m_ofn.lpstrFile = cur_dir;

    if (d.DoModal() == IDCANCEL)
        return;

    const CString path = d.GetPathName();
    std::FILE* file = open_word_file(path);
    if (!file) {
        const int reason = errno;
        // A name may hold line breaks: shown as symbols, they cannot pass
        // for the message's own text.
        const std::string message =
            "Cannot open \"" + shown_file_name(path.GetString()) + "\": " + std::strerror(reason) + ".";
        AfxMessageBox(message.c_str());
        return;
    }
    UpdateData(TRUE);
    UpdateData(FALSE);
    // The words read before memory ran out stay and can be drawn, so the
    // load still ends in word mode.
    const bool complete = load_word_file(file);
    OnWordMode();
    if (!complete) {
        const std::string message =
            "Out of memory: only part of \"" + shown_file_name(path.GetString()) + "\" was loaded.";
        AfxMessageBox(message.c_str());
    }
}
