#include "qt_file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

QString qt_patterns(const std::string& patterns)
{
    QStringList list;
    for (const QString& pattern : QString::fromStdString(patterns).split(u';', Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        list << (trimmed == QStringLiteral("*.*") ? QStringLiteral("*") : trimmed);
    }
    return list.join(u' ');
}

namespace {

bool is_pattern(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

}  // namespace

std::optional<std::string> run_file_dialog(const OpenFileRequest& request, QWidget* owner)
{
    QFileDialog dialog(owner, QStringLiteral("Open"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.file_must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);

    std::vector<std::pair<std::string, std::string>> filters = request.filters;
    int selected = 0;
    if (is_pattern(request.initial_name)) {
        // An initial pattern shows its files: through the filter entry of the
        // same patterns, else an entry of its own in front.
        const QString initial = qt_patterns(request.initial_name);
        auto same = std::find_if(filters.begin(), filters.end(), [&](const auto& entry) {
            return qt_patterns(entry.second).compare(initial, Qt::CaseInsensitive) == 0;
        });
        if (same == filters.end())
            filters.insert(filters.begin(), {request.initial_name, request.initial_name});
        else
            selected = int(same - filters.begin());
    }
    // The shown text is the description alone; Qt reads the patterns from the
    // last parentheses, hidden by HideNameFilterDetails.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList names;
    for (const auto& [description, patterns] : filters)
        names << QString::fromStdString(description) + QStringLiteral(" (") + qt_patterns(patterns) + u')';
    if (!names.isEmpty()) {
        dialog.setNameFilters(names);
        dialog.selectNameFilter(names[selected]);
    }

    dialog.setDirectory(request.directory.empty() ? QDir::currentPath() : QFile::decodeName(request.directory.c_str()));
    if (!request.initial_name.empty() && !is_pattern(request.initial_name))
        dialog.selectFile(QFile::decodeName(request.initial_name.c_str()));
    if (!request.default_extension.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.default_extension));

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}
