// CTolvarunaDlg: tolvaruna's one window. "PRESS" draws a number from 1 to
// Max Number, or in word mode a word appended to the text; "Select Word File"
// loads a chosen file's words into the word set and switches to word mode.
// The draw rules, the word set and the word file reading are the core's
// (draw_rules.h, word_set.h, word_file.h); the dialog only exchanges its
// fields with the controls around them. It handles neither OK nor Cancel.
#pragma once

#include <cstdio>

#include "main_dialog.h"
#include "tolvaruna_resources.h"

class CTolvarunaDlg : public MainDialog {
public:
    explicit CTolvarunaDlg(CWnd* pParent = nullptr);

    CString m_text;
    int m_maxNumber;
    UINT m_result;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnPress();
    afx_msg void OnWordMode();
    afx_msg void OnNumberMode();
    afx_msg void OnSelectWordFile();

    DECLARE_MESSAGE_MAP()
};

// Opens a chosen word file for reading ("rb"). Null, with errno telling why,
// when it does not open or is not a regular file: a directory opens on Linux
// but reading it fails, and a failed load must not pass for an empty file; a
// FIFO or a device could block or never end (EISDIR for a directory, ENODEV
// for the others).
std::FILE* open_word_file(const char* path);
