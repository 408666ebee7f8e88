// The excerpt selection: the counter reading turned into a start position,
// the position brought into the total of the scanned tree, and the walk that
// finds the file holding that byte and appends its path, an empty line and
// up to 511 of its bytes to the main dialog's text. It reaches the dialog
// only through the small view below, so it builds and runs without windows;
// it does not scan (that is file_tree.h) and shows no message.
#pragma once

#include "file_tree.h"
#include "platform/cstring.h"
#include "platform/win_types.h"

// What the walk needs of the main dialog: its text field, and the refresh
// that copies the fields into the controls (UpdateData(FALSE)).
class ExcerptView {
public:
    CString m_text;
    // m_text's first name_end bytes end with the chosen file's path, which
    // must show on one line whatever bytes it holds.
    int name_end = 0;
    virtual BOOL UpdateData(BOOL bSaveAndValidate = TRUE) = 0;

protected:
    ~ExcerptView() = default;
};

// The dialog the walk writes to; null until the program sets it.
extern ExcerptView* main_dlg;

// The counter value as a double (rounded to the nearest), divided by 16.
double start_position(LONGLONG count);

// The start position brought into (0, total]: unchanged when it does not
// exceed total, else its remainder by total, a remainder of 0 giving total.
// A total of 0 (no bytes to choose from) gives 0, which shows nothing.
double reduce_position(double start, double total);

// Walks node, its later siblings and their subtrees depth first and returns
// the position left after them; 0 once a file has been chosen or the
// position is used up exactly. The chosen file is the first whose end lies
// beyond the position. It is opened through its directory, found again from
// the root by the chain of names, and only if it still is a regular file, and
// at most 511 bytes from the position are appended, after its path and
// "\r\n\r\n", up to the first zero byte, before main_dlg is refreshed. A file
// that does not open appends nothing.
double show_excerpt_at(const FileNode* node, double remaining);
