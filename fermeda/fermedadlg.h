// CFermedaDlg: fermeda's main and only window. All of the program's work
// happens while it initialises: it reads the counter, scans the working
// directory and shows the chosen excerpt in its edit box before the window
// appears. Afterwards it only shows the text; it handles no button or key of
// its own (the framework's defaults close it) and never reads the box back.
// The scan and the excerpt walk are the core's (file_tree.h, excerpt.h).
#pragma once

#include "excerpt.h"
#include "fermeda_resources.h"
#include "main_dialog.h"

// Shown instead of an excerpt when the scan ran out of memory.
inline constexpr const char* scan_out_of_memory_message =
    "The folder could not be scanned: there is not enough memory for its file tree.";
// Shown instead of an excerpt when the working directory cannot be found.
inline constexpr const char* working_directory_missing_message =
    "The working folder cannot be found: it may have been removed.";
// Shown instead of an excerpt when the scan could not open even the few
// folders at once that it needs.
inline constexpr const char* scan_out_of_descriptors_message =
    "The folder could not be scanned: the program may not open enough files at once.";

// The excerpt walk writes into m_text and refreshes the box through
// ExcerptView, which is how it reaches this dialog through main_dlg.
class CFermedaDlg : public MainDialog, public ExcerptView {
public:
    explicit CFermedaDlg(CWnd* pParent = nullptr);

    // One definition for both bases: the walk's refresh is the dialog's own
    // data exchange.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Counter first, then the base initialisation, then scan and walk.
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()
};
