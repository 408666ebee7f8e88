#include "qt_application_setup.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

bool install_qt_translations(QCoreApplication& app, const QLocale& locale)
{
    auto translator = std::make_unique<QTranslator>(&app);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(translator.release());
}

namespace {

QtMessageHandler handler_before = nullptr;

// Qt prints these with qWarning, in no category of their own, and with
// leading blanks.
void without_font_shaping_warnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.trimmed().startsWith(QLatin1String("OpenType support missing for ")))
        return;
    if (handler_before)
        handler_before(type, context, message);
}

}  // namespace

void drop_font_shaping_warnings()
{
    QtMessageHandler previous = qInstallMessageHandler(without_font_shaping_warnings);
    if (previous != without_font_shaping_warnings)
        handler_before = previous;
}
