#include "qt_file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

std::optional<std::string> run_file_dialog(const OpenFileRequest& request, QWidget* owner)
{
    QFileDialog dialog(owner, QStringLiteral("Open"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.file_must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);

    // The shown text is the description alone; Qt reads the patterns from the
    // last parentheses, hidden by HideNameFilterDetails.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList names;
    for (const FileFilter& filter : request.filters) {
        QStringList patterns;
        for (const std::string& pattern : filter.patterns)
            patterns << QString::fromStdString(pattern);
        names << QString::fromStdString(filter.description) + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    if (!names.isEmpty()) {
        dialog.setNameFilters(names);
        dialog.selectNameFilter(names[qsizetype(request.selected_filter)]);
    }

    dialog.setDirectory(QFile::decodeName(request.directory.c_str()));
    if (!request.initial_name.empty())
        dialog.selectFile(QFile::decodeName(request.initial_name.c_str()));
    if (!request.default_extension.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.default_extension));

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}
