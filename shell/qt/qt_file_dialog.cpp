#include "qt_file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

#include "file_name_rules.h"

namespace {

std::string local_path(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Qt's own completion would add the extension to every name without one, so
// an existing "words" could never be chosen: the framework's rule completes
// the name before Qt checks that the file exists.
class OpenFileDialog final : public QFileDialog {
public:
    OpenFileDialog(QWidget* owner, std::string default_extension)
        : QFileDialog(owner, QStringLiteral("Open")), default_extension_(std::move(default_extension))
    {
    }

    void accept() override
    {
        const QStringList typed = selectedFiles();
        if (typed.size() == 1) {
            const std::string chosen = file_for_typed_name(local_path(typed.front()), default_extension_);
            if (chosen != local_path(typed.front())) {
                // Qt leaves the name box alone while it has the focus.
                if (QWidget* focused = focusWidget())
                    focused->clearFocus();
                selectFile(QFile::decodeName(chosen.c_str()));
            }
        }
        QFileDialog::accept();
    }

private:
    std::string default_extension_;
};

}  // namespace

std::optional<std::string> run_file_dialog(const OpenFileRequest& request, QWidget* owner)
{
    OpenFileDialog dialog(owner, request.default_extension);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.file_must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);

    // The shown text is the description alone; Qt reads the patterns from the
    // last parentheses, hidden by HideNameFilterDetails. Desktop choosers
    // compare cases, so each pattern spells out both.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList names;
    for (const FileFilter& filter : request.filters) {
        QStringList patterns;
        for (const std::string& pattern : filter.patterns)
            patterns << QString::fromStdString(case_blind_pattern(pattern));
        names << QString::fromStdString(filter.description) + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    if (!names.isEmpty()) {
        dialog.setNameFilters(names);
        dialog.selectNameFilter(names[qsizetype(request.selected_filter)]);
    }

    dialog.setDirectory(QFile::decodeName(request.directory.c_str()));
    if (!request.initial_name.empty())
        dialog.selectFile(QFile::decodeName(request.initial_name.c_str()));

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return local_path(dialog.selectedFiles().front());
}
