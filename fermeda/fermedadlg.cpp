#include "fermedadlg.h"

#include "file_tree.h"
#include "platform/perf_counter.h"
#include "scan_progress.h"

CFermedaDlg::CFermedaDlg(CWnd* pParent) : MainDialog(IDD_FERMEDA_DIALOG, pParent)
{
    m_text = "";
}

BOOL CFermedaDlg::UpdateData(BOOL bSaveAndValidate)
{
    return MainDialog::UpdateData(bSaveAndValidate);
}

void CFermedaDlg::DoDataExchange(CDataExchange* pDX)
{
    MainDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EXCERPT, m_text, name_end);
}

// The window chores and the icon handlers are MainDialog's.
BEGIN_MESSAGE_MAP(CFermedaDlg, MainDialog)
END_MESSAGE_MAP()

BOOL CFermedaDlg::OnInitDialog()
{
    // The moment of the start decides, before any other work takes time.
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    double position = start_position(count.QuadPart);

    MainDialog::OnInitDialog();

    // Lives only for this call: its destructor frees the whole tree.
    FileNode tree_root(nullptr);
    if (!read_current_dir()) {
        // An empty box would look like an empty folder.
        AfxMessageBox(working_directory_missing_message);
        return TRUE;
    }
    // A long scan shows its progress and can be cancelled, which ends the
    // program; the tree and the total are the scan's either way.
    double total = 0;
    const auto counts = [] {
        return ScanCounts{scan_progress.entries.load(std::memory_order_relaxed),
                          scan_progress.bytes.load(std::memory_order_relaxed), folder_being_read()};
    };
    run_scan_with_progress(current_dir.GetString(), counts, [&] { total = scan_directory(current_dir, &tree_root); });
    // A pick from part of the tree would look like a pick from all of it.
    if (scan_progress.out_of_memory.load()) {
        AfxMessageBox(scan_out_of_memory_message);
        return TRUE;
    }
    if (scan_progress.out_of_descriptors.load()) {
        AfxMessageBox(scan_out_of_descriptors_message);
        return TRUE;
    }
    position = reduce_position(position, total);
    show_excerpt_at(&tree_root, position);
    return TRUE;
}
