/*
 * Turns m_ofn and the filter into a request to the renderer and writes the chosen path back into
 * the buffer the name came from. That buffer is the object's own file_name_ unless the caller sets
 * another before DoModal.
 */
#include "file_dialog.h"

#include <cstring>

#include "active_window.h"
#include "file_dialog_request.h"
#include "platform/current_directory.h"
#include "renderer.h"

CFileDialog::CFileDialog(BOOL, const char* lpszDefExt, const char* lpszFileName, DWORD dwFlags,
                         const char* lpszFilter, CWnd*, DWORD, BOOL)
    : filter_(lpszFilter)
{
    m_ofn.Flags = dwFlags;
    m_ofn.lpstrFile = file_name_;
    m_ofn.nMaxFile = sizeof file_name_;
    // The pointer is kept, not the text, so the extension must outlive DoModal.
    m_ofn.lpstrDefExt = lpszDefExt;
    // file_name_ starts zeroed and its last byte is left alone, so a long name is cut but still
    // terminated.
    if (lpszFileName)
        std::strncpy(file_name_, lpszFileName, sizeof file_name_ - 1);
}

INT_PTR CFileDialog::DoModal()
{
    if (!m_ofn.lpstrFile || m_ofn.nMaxFile == 0)
        return IDCANCEL;
    const std::string initial(m_ofn.lpstrFile, strnlen(m_ofn.lpstrFile, m_ofn.nMaxFile));
    char working_directory[PATH_BUFFER_SIZE] = {};
    GetCurrentDirectoryA(sizeof working_directory, working_directory);
    OpenFileRequest request = make_open_file_request(filter_.GetString(), initial, working_directory);
    request.default_extension = m_ofn.lpstrDefExt ? m_ofn.lpstrDefExt : "";
    request.file_must_exist = (m_ofn.Flags & OFN_FILEMUSTEXIST) != 0;

    const std::optional<std::string> chosen = renderer().open_file(request, active_window_peer());
    // A path that does not fit the caller's buffer is not a usable answer.
    if (!chosen || chosen->size() + 1 > m_ofn.nMaxFile)
        return IDCANCEL;
    // The size check counts the terminating zero: with nMaxFile 100 a path of 99 bytes fits, while
    // one of 100 cancels and leaves the buffer unchanged.
    std::memcpy(m_ofn.lpstrFile, chosen->c_str(), chosen->size() + 1);
    return IDOK;
}

CString CFileDialog::GetPathName() const
{
    return CString(m_ofn.lpstrFile ? m_ofn.lpstrFile : "");
}
