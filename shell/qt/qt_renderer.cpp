#include "qt_renderer.h"

#include <QDir>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QSettings>
#include <QThreadPool>
#include <new>

#include "qt_application_setup.h"
#include "qt_dialog_window.h"
#include "qt_file_dialog.h"
#include "qt_progress_window.h"
#include "window_constants.h"

namespace {

QWidget* widget_of(WindowPeer* peer)
{
    return dynamic_cast<QtDialogWindow*>(peer);
}

constexpr unsigned pool_thread_stack = 1024 * 1024;

// Qt's name for the platform plugin of a display, or null for its own choice.
const char* platform_plugin(DisplayServer server)
{
    switch (server) {
    case DisplayServer::Wayland: return "wayland";
    case DisplayServer::X11: return "xcb";
    case DisplayServer::Named: return nullptr;
    }
    return nullptr;
}

// What the one line says where Qt cannot start on the display.
std::string start_failure_line(const std::string& program, DisplayServer server)
{
    const QByteArray named = qgetenv("QT_QPA_PLATFORM");
    const bool wayland = server == DisplayServer::Wayland ||
                         (server == DisplayServer::Named && named.startsWith("wayland"));
    if (wayland && !qt_renders_on_wayland())
        return program + ": Qt's Wayland plugin is missing (Debian package qt6-wayland)";
    const char* plugin = platform_plugin(server);
    return program + ": the graphical display did not let Qt connect (platform " +
           (plugin ? plugin : named.toStdString()) + ")";
}

}  // namespace

QtRenderer::QtRenderer(int argc, char** argv, const char* app_name, const char* desktop_id, DisplayServer server)
    : program_(argc > 0 && argv[0] ? argv[0] : ""), arguments_(argv, argv + argc)
{
    // The display that answered, not Qt's guess, which may be one that does
    // not.
    if (const char* plugin = platform_plugin(server)) {
        arguments_.insert(arguments_.begin() + (arguments_.empty() ? 0 : 1), {"-platform", plugin});
    }
    for (std::string& argument : arguments_)
        argv_.push_back(argument.data());
    argv_.push_back(nullptr);
    argc_ = int(arguments_.size());
    // The programs keep no settings, yet Qt's file dialog reads and rewrites
    // QtProject.conf on every use: a folder that cannot exist keeps both
    // reading and writing away from the user's files. Set before Qt opens
    // any settings.
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
        QSettings::setPath(QSettings::NativeFormat, scope, QStringLiteral("/dev/null/no-settings"));
    if (!QApplication::instance()) {
        drop_font_shaping_warnings();
        application_ = start_application(argc_, argv_.data(), start_failure_line(program_, server),
                                         program_ + ": out of memory while starting Qt");
        install_qt_translations(*application_, QLocale::system());
    }
    // Qt's painter hands large fills to the threads of the global pool and
    // waits for them; a thread the pool cannot start (no address space left
    // for the stack the limit gives each) is waited for for ever. Its
    // fills need little stack.
    QThreadPool::globalInstance()->setStackSize(pool_thread_stack);
    if (app_name && *app_name)
        QApplication::setApplicationName(QString::fromUtf8(app_name));
    if (desktop_id)
        QGuiApplication::setDesktopFileName(QString::fromUtf8(desktop_id));
}

std::unique_ptr<WindowPeer> QtRenderer::create_dialog(const DialogTemplate& dialog,
                                                      const std::vector<ControlFace>& controls, HINSTANCE resources,
                                                      WindowEvents& events, WindowPeer* owner)
{
    // WS_EX_APPWINDOW: a window of its own in the task bar, not one kept
    // above its owner.
    QWidget* parent = dialog.ex_style & WS_EX_APPWINDOW ? nullptr : widget_of(owner);
    try {
        return std::make_unique<QtDialogWindow>(dialog, controls, resources, events, parent);
    } catch (const std::bad_alloc&) {
        out_of_memory();
    }
}

void QtRenderer::message_box(const char* caption, const char* text, WindowPeer* owner)
{
    try {
        QMessageBox box(QMessageBox::Warning, QString::fromUtf8(caption), QString::fromUtf8(text), QMessageBox::Ok,
                        widget_of(owner));
        box.setTextFormat(Qt::PlainText);
        box.exec();
    } catch (const std::bad_alloc&) {
        out_of_memory();
    }
}

std::optional<std::string> QtRenderer::open_file(const OpenFileRequest& request, WindowPeer* owner)
{
    return run_file_dialog(request, widget_of(owner));
}

std::unique_ptr<ProgressPeer> QtRenderer::open_progress(const char* caption, const ProgressLines& lines)
{
    try {
        return std::make_unique<QtProgressWindow>(caption, lines);
    } catch (const std::bad_alloc&) {
        out_of_memory();
    }
}

void QtRenderer::out_of_memory() const
{
    end_with_line(program_.c_str(), ": out of memory while opening a window");
}

bool qt_renders_on_wayland()
{
    QStringList directories = QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(u':', Qt::SkipEmptyParts);
    directories << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& directory : directories) {
        if (!QDir(directory + QStringLiteral("/platforms")).entryList({QStringLiteral("libqwayland*")}).isEmpty())
            return true;
    }
    return false;
}
