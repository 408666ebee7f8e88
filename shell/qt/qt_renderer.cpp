#include "qt_renderer.h"

#include <QMessageBox>

#include "qt_application_setup.h"
#include "qt_dialog_window.h"
#include "qt_file_dialog.h"
#include "window_constants.h"

namespace {

QWidget* widget_of(WindowPeer* peer)
{
    return dynamic_cast<QtDialogWindow*>(peer);
}

}  // namespace

QtRenderer::QtRenderer(int& argc, char** argv, const char* app_name, const char* desktop_id)
{
    if (!QApplication::instance()) {
        drop_font_shaping_warnings();
        application_ = std::make_unique<QApplication>(argc, argv);
        install_qt_translations(*application_, QLocale::system());
    }
    if (app_name && *app_name)
        QApplication::setApplicationName(QString::fromUtf8(app_name));
    if (desktop_id)
        QGuiApplication::setDesktopFileName(QString::fromUtf8(desktop_id));
}

std::unique_ptr<WindowPeer> QtRenderer::create_dialog(const DialogTemplate& dialog, HINSTANCE resources,
                                                      WindowEvents& events, WindowPeer* owner)
{
    // WS_EX_APPWINDOW: a window of its own in the task bar, not one kept
    // above its owner.
    QWidget* parent = dialog.ex_style & WS_EX_APPWINDOW ? nullptr : widget_of(owner);
    return std::make_unique<QtDialogWindow>(dialog, resources, events, parent);
}

void QtRenderer::message_box(const char* caption, const char* text, WindowPeer* owner)
{
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(caption), QString::fromUtf8(text), QMessageBox::Ok,
                    widget_of(owner));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

std::optional<std::string> QtRenderer::open_file(const OpenFileRequest& request, WindowPeer* owner)
{
    return run_file_dialog(request, widget_of(owner));
}
