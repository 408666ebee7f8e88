// CFileDialog: the file-open dialog. The caller may point m_ofn.lpstrFile at
// its own buffer (with nMaxFile its size) before DoModal: the buffer holds
// the initial name ("DIR/*.TXT" opens in DIR showing that pattern) and
// receives the chosen path. A path that does not fit nMaxFile is reported as
// a cancel; the buffer is never written past. The save mode of the original
// is not provided: nothing here asks for it.
#pragma once

#include "wnd.h"

struct OPENFILENAME {
    DWORD Flags = 0;
    char* lpstrFile = nullptr;
    DWORD nMaxFile = 0;
    const char* lpstrDefExt = nullptr;
};

class CFileDialog {
public:
    // lpszFilter: pairs of description and patterns, each ended by "|", the
    // list by a further "|" ("Text Files (*.Txt)|*.Txt|All Files (*.*)|*.*||").
    // Patterns match case-insensitively; "*.*" matches every name.
    explicit CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt = nullptr,
                         const char* lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         const char* lpszFilter = nullptr, CWnd* pParentWnd = nullptr, DWORD dwSize = 0,
                         BOOL bVistaStyle = TRUE);
    virtual ~CFileDialog() = default;
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK with the path in m_ofn.lpstrFile, or IDCANCEL.
    virtual INT_PTR DoModal();
    // The chosen path (the buffer's text).
    CString GetPathName() const;

    OPENFILENAME m_ofn;

private:
    CString filter_;
    char file_name_[PATH_BUFFER_SIZE] = {};
};
