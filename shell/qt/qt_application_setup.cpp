/*
 * Prepares a Qt program's start and filters what Qt prints through its message handler.
 * start_application installs a handler that holds messages while QApplication is constructed, then
 * restores the former one and replays them to it; a fatal message or a lack of memory ends the
 * process through end_with_line instead. Handlers are plain functions, so they find their data in
 * file-level pointers.
 */
#include "qt_application_setup.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

bool install_qt_translations(QCoreApplication& app, const QLocale& locale)
{
    auto translator = std::make_unique<QTranslator>(&app);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // app is the translator's parent and will delete it, so the unique_ptr lets go here; it frees
    // the translator only when load fails.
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
    // On a second call the handler found is this one; storing it would make it call itself without
    // end.
    if (previous != without_font_shaping_warnings)
        handler_before = previous;
}

void end_with_line(const char* line, const char* line_end)
{
    std::fprintf(stderr, "%s%s\n", line, line_end);
    // _exit flushes no stdio buffers, so pending output is written here.
    std::fflush(nullptr);
    _exit(1);
}

namespace {

struct HeldMessage {
    QtMsgType type;
    QString message;
};

// What the handler of a start in progress works with.
const std::string* start_failure_line = nullptr;
std::vector<HeldMessage>* held_messages = nullptr;

void holding_messages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Qt aborts once the handler of a fatal message returns, so this branch must not return.
    if (type == QtFatalMsg)
        end_with_line(start_failure_line->c_str());
    held_messages->push_back({type, message});
}

}  // namespace

std::unique_ptr<QApplication> start_application(int& argc, char** argv, const std::string& failure_line,
                                               const std::string& out_of_memory_line)
{
    std::vector<HeldMessage> held;
    start_failure_line = &failure_line;
    held_messages = &held;
    const QtMessageHandler before = qInstallMessageHandler(holding_messages);
    std::unique_ptr<QApplication> application;
    try {
        application = std::make_unique<QApplication>(argc, argv);
    } catch (const std::bad_alloc&) {
        // Not unwound: a half-made application is not safe to tear down.
        end_with_line(out_of_memory_line.c_str());
    }
    // Comes before the pointers are cleared: the holding handler would follow them for any later
    // message.
    qInstallMessageHandler(before);
    start_failure_line = nullptr;
    held_messages = nullptr;
    for (const HeldMessage& message : held) {
        const QMessageLogContext context;
        if (before)
            before(message.type, context, message.message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(message.message));
    }
    return application;
}
