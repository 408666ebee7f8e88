/*
 * Finds modal Qt windows by polling from a timer and runs the queued scripts on them, with input
 * sent through QTest. Queuing a script into an empty queue starts the poll; each poll looks at the
 * active modal widget and, if it has not been handled before, wraps it in a QtModalWindow for
 * run_script_for. Controls are found by object name, which is their number. Popup menus run a loop
 * of their own, so they are handled from a timer that fires inside that loop. Everything happens
 * on the GUI thread, and the list of windows already handled is shared between nested polls.
 */
#include "qt_dialog_driver.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>

#include "renderer_factories.h"

namespace dialog_driver {

namespace {

// Borrows the widget and does not watch for its deletion, so a script may use it only while the
// window exists. poll keeps a QPointer of its own for what comes after the script.
class QtModalWindow final : public ModalWindow {
public:
    explicit QtModalWindow(QWidget* window) : window_(window) {}

    std::string caption() const override;
    bool is_open() const override;
    std::string text(int id) const override;
    void type_text(int id, const std::string& utf8) override;
    void click(int id) override;
    bool is_visible(int id) const override;
    int focused_id() const override;
    void key(Key key) override;
    void alt_key(char letter) override;
    void close_box() override;
    std::vector<std::string> system_menu_entries() override;
    void choose_system_menu(const std::string& text) override;
    std::string message() const override;
    void press_ok() override;
    std::string directory() const override;
    std::vector<std::string> filters() const override;
    std::string selected_filter() const override;
    std::vector<std::string> listed_files() const override;
    void choose_file(const std::string& path) override;
    void cancel() override;

    QWidget* widget() const { return window_; }

private:
    QWidget* window_;
};

// Windows that already had a script. A QPointer turns null when its widget is destroyed, so a
// later window at the same address is not taken for the old one.
std::vector<QPointer<QWidget>> seen;
// Set once and never cleared, because poll keeps rescheduling itself.
bool polling = false;

// The renderer names each control's widget after its number.
QWidget* control(QWidget* window, int id)
{
    // Only direct children count, so a widget nested inside a control cannot be found by a
    // matching name.
    QWidget* widget = window->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
    if (!widget)
        ADD_FAILURE() << "no control " << id << " in \"" << window->windowTitle().toStdString() << '"';
    return widget;
}

// A null window does nothing here: qobject_cast passes null through. That covers a guard whose
// window is already destroyed.
void cancel(QWidget* window)
{
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
}

bool was_seen(QWidget* window)
{
    // Entries for destroyed windows are dropped first, which also keeps the list short over a long
    // run.
    seen.erase(std::remove_if(seen.begin(), seen.end(), [](const QPointer<QWidget>& w) { return w.isNull(); }),
               seen.end());
    return std::any_of(seen.begin(), seen.end(), [&](const QPointer<QWidget>& w) { return w == window; });
}

// One poll for a new modal window. The next poll is queued before a script
// runs, so it fires inside the modal runs that the script starts.
void poll()
{
    QTimer::singleShot(5, poll);
    QWidget* window = QApplication::activeModalWidget();
    // A window stays the active modal widget while its own script runs, and polls go on firing
    // during that script's waits. Without was_seen the same window would take the next script as
    // well.
    if (!window || !window->isVisible() || was_seen(window))
        return;
    seen.emplace_back(window);
    // The script may close and destroy the window, so the two callbacks that run after it go
    // through this guard and not through the raw pointer.
    QPointer<QWidget> guard(window);
    QtModalWindow modal(window);
    run_script_for(modal, {[&] {
                               if (!QTest::qWaitForWindowActive(window, 2000))
                                   ADD_FAILURE() << "modal window never became active";
                           },
                           [&] {
                               // Lets events the script left queued take effect before the window
                               // is judged open or closed.
                               QCoreApplication::processEvents();
                               return guard && guard->isVisible();
                           },
                           [&] { cancel(guard); }});
}

// Keys go to the window's focus child: the one that has the focus once the
// window is active again (after a nested window closed, activation follows
// later).
QWidget* focus_target(QWidget* window)
{
    QWidget* focus = window->focusWidget();
    return focus ? focus : window;
}

void type_into(QWidget* widget, const QString& text)
{
    QString pending;
    auto commit = [&] {
        if (pending.isEmpty())
            return;
        // Text beyond ASCII arrives the way an input method delivers it.
        QInputMethodEvent event;
        event.setCommitString(pending);
        QApplication::sendEvent(widget, &event);
        pending.clear();
    };
    // The loop sees UTF-16 units. Both halves of a surrogate pair are above 0x80, so they gather
    // in pending and are committed together.
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            pending += c;
            continue;
        }
        // Gathered text has to go out before the next key, or the characters would arrive out of
        // order.
        commit();
        if (c == u'\n')
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::keyClicks(widget, QString(c));
    }
    // Delivers text that ends in characters beyond ASCII, which no later key has flushed.
    commit();
}

// Runs open, then acts on the popup menu it opened; false when none opened.
bool with_popup_menu(const std::function<void()>& open, const std::function<void(QMenu*)>& act)
{
    QMenu* found = nullptr;
    // The menu runs its own loop: look for it from inside.
    QTimer::singleShot(20, [&] {
        found = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (found)
            act(found);
    });
    // Where the menu runs its own loop this returns only once the menu has closed, so act has to
    // close it or choose an entry.
    open();
    // The timer's lambda refers to found and act. Waiting 30 ms against its 20 ms makes it fire
    // before they go out of scope.
    QTest::qWait(30);  // the look ran even when no menu opened
    return found != nullptr;
}

// Here a missing menu fails the test, while right_click_menu_entries takes it as an ordinary empty
// answer.
void open_system_menu(QWidget* window, const std::function<void(QMenu*)>& act)
{
    if (!with_popup_menu([&] { QTest::keyClick(focus_target(window), Qt::Key_Space, Qt::AltModifier); }, act))
        ADD_FAILURE() << "Alt+Space opened no system menu";
}

// An action's text keeps the "&" of its mnemonic, so expected entries have to include it.
std::vector<std::string> entries_of(QMenu* menu)
{
    std::vector<std::string> entries;
    for (const QAction* action : menu->actions())
        entries.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return entries;
}

}  // namespace

std::string QtModalWindow::caption() const
{
    return window_->windowTitle().toStdString();
}

bool QtModalWindow::is_open() const
{
    return window_->isVisible();
}

std::string QtModalWindow::text(int id) const
{
    // With a missing control every cast below yields null and the result is empty, after control
    // has already failed the test. A widget of another kind reads as empty too, without a failure.
    QWidget* widget = control(window_, id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text().toStdString();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        return edit->toPlainText().toStdString();
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return button->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text().toStdString();
    return {};
}

void QtModalWindow::type_text(int id, const std::string& utf8)
{
    QWidget* widget = control(window_, id);
    if (!widget)
        return;
    widget->setFocus(Qt::TabFocusReason);
    // Selects the old contents so that the first character typed replaces them.
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    type_into(widget, QString::fromStdString(utf8));
}

void QtModalWindow::click(int id)
{
    // Without a position, QTest clicks the centre of the widget.
    if (QWidget* widget = control(window_, id))
        QTest::mouseClick(widget, Qt::LeftButton);
}

bool QtModalWindow::is_visible(int id) const
{
    QWidget* widget = control(window_, id);
    return widget && widget->isVisible();
}

int QtModalWindow::focused_id() const
{
    const QWidget* focus = window_->focusWidget();
    // Only direct children carry control numbers, as in control, so focus inside a nested widget
    // counts as none.
    if (!focus || focus->parentWidget() != window_)
        return 0;
    bool number = false;
    const int id = focus->objectName().toInt(&number);
    // A name such as "1003" gives 1003. A name that is not a number, or "-1", which controls
    // without a number share, gives 0.
    return number && id != -1 ? id : 0;
}

void QtModalWindow::key(Key key)
{
    QWidget* target = focus_target(window_);
    switch (key) {
    case Key::Enter: QTest::keyClick(target, Qt::Key_Return); break;
    case Key::Escape: QTest::keyClick(target, Qt::Key_Escape); break;
    case Key::Tab: QTest::keyClick(target, Qt::Key_Tab); break;
    // Qt reports Shift+Tab as a key of its own with Shift still held, so both are sent.
    case Key::BackTab: QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier); break;
    case Key::Space: QTest::keyClick(target, Qt::Key_Space); break;
    case Key::AltSpace: QTest::keyClick(target, Qt::Key_Space, Qt::AltModifier); break;
    case Key::Down: QTest::keyClick(target, Qt::Key_Down); break;
    case Key::Up: QTest::keyClick(target, Qt::Key_Up); break;
    }
}

void QtModalWindow::alt_key(char letter)
{
    QTest::keyClick(window_, letter, Qt::AltModifier);
}

void QtModalWindow::close_box()
{
    // Goes through a close event, which the window may refuse.
    window_->close();
}

std::vector<std::string> QtModalWindow::system_menu_entries()
{
    std::vector<std::string> entries;
    open_system_menu(window_, [&](QMenu* menu) {
        // The texts are copied while the menu is open, since its actions may not outlive it.
        entries = entries_of(menu);
        menu->close();
    });
    return entries;
}

QWidget* widget_of(ModalWindow& window)
{
    // The cast is unchecked: window has to be one that poll created, which holds for each window a
    // script receives in this driver.
    return static_cast<QtModalWindow&>(window).widget();
}

std::vector<std::string> right_click_menu_entries(ModalWindow& window, int x, int y)
{
    QWidget* window_ = widget_of(window);
    std::vector<std::string> entries;
    const QPoint position(x, y);
    // childAt gives null over bare window area, and the event then goes to the window itself.
    QWidget* target = window_->childAt(position);
    if (!target)
        target = window_;
    // The result is ignored because a click on a control may rightly open no menu; entries then
    // stays empty.
    with_popup_menu(
        [&] {
            // As a right click delivers it: to the widget under the mouse,
            // passed on to its parents while unhandled.
            QContextMenuEvent event(QContextMenuEvent::Mouse, target->mapFrom(window_, position),
                                    window_->mapToGlobal(position));
            QApplication::sendEvent(target, &event);
        },
        [&](QMenu* menu) {
            entries = entries_of(menu);
            menu->close();
        });
    return entries;
}

void QtModalWindow::choose_system_menu(const std::string& text)
{
    open_system_menu(window_, [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->text().toStdString() == text) {
                // Clicking the entry triggers it and closes the menu, so only the path where
                // nothing matched has to close the menu itself.
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
        ADD_FAILURE() << "no system menu entry \"" << text << '"';
        menu->close();
    });
}

std::string QtModalWindow::message() const
{
    auto* box = qobject_cast<QMessageBox*>(window_);
    // ADD_FAILURE records the failure and lets the test go on, so an empty text is still returned.
    if (!box)
        ADD_FAILURE() << "not a message box: \"" << caption() << '"';
    return box ? box->text().toStdString() : std::string();
}

void QtModalWindow::press_ok()
{
    auto* box = qobject_cast<QMessageBox*>(window_);
    if (!box) {
        ADD_FAILURE() << "not a message box: \"" << caption() << '"';
        return;
    }
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
}

namespace {

// Reports a wrong kind of window once, so callers only have to handle null.
QFileDialog* file_dialog(QWidget* window)
{
    auto* dialog = qobject_cast<QFileDialog*>(window);
    if (!dialog)
        ADD_FAILURE() << "not a file dialog: \"" << window->windowTitle().toStdString() << '"';
    return dialog;
}

}  // namespace

std::string QtModalWindow::directory() const
{
    QFileDialog* dialog = file_dialog(window_);
    return dialog ? dialog->directory().absolutePath().toStdString() : std::string();
}

std::vector<std::string> QtModalWindow::filters() const
{
    std::vector<std::string> shown;
    QFileDialog* dialog = file_dialog(window_);
    // This is the object name inside Qt's own dialog. A desktop's native chooser has no such
    // child, which is why run_all_tests keeps platform themes out.
    if (auto* combo = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")) : nullptr) {
        for (int i = 0; i < combo->count(); ++i)
            shown.push_back(combo->itemText(i).toStdString());
    }
    return shown;
}

std::string QtModalWindow::selected_filter() const
{
    QFileDialog* dialog = file_dialog(window_);
    auto* combo = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")) : nullptr;
    return combo ? combo->currentText().toStdString() : std::string();
}

std::vector<std::string> QtModalWindow::listed_files() const
{
    std::vector<std::string> names;
    QFileDialog* dialog = file_dialog(window_);
    auto* view = dialog ? dialog->findChild<QAbstractItemView*>(QStringLiteral("listView")) : nullptr;
    if (!view)
        return names;
    // The file system model fills in from a thread of its own.
    auto rows = [&] { return view->model()->rowCount(view->rootIndex()); };
    // The outcome is dropped on purpose: an empty directory never gets a row, so the wait runs its
    // three seconds and the list comes back empty.
    static_cast<void>(QTest::qWaitFor([&] { return rows() > 0; }, 3000));
    // The first row does not mean the last has arrived, so the model gets a little longer to fill.
    QTest::qWait(100);
    for (int row = 0; row < rows(); ++row) {
        // Rows are taken under the view's root index, the directory shown, because the model holds
        // other directories as well.
        const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
        names.push_back(index.data().toString().toStdString());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void QtModalWindow::choose_file(const std::string& path)
{
    QFileDialog* dialog = file_dialog(window_);
    auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!name) {
        ADD_FAILURE() << "file dialog without a name box";
        return;
    }
    // The path is put in whole, replacing what was there; only the Return goes through as a key.
    name->setText(QString::fromStdString(path));
    QTest::keyClick(name, Qt::Key_Return);
}

// Meant for file dialogs: other windows fail the test here, whereas the cancel used by poll
// rejects any QDialog.
void QtModalWindow::cancel()
{
    if (QFileDialog* dialog = file_dialog(window_))
        dialog->reject();
}

void watch_for_modal_windows()
{
    // on_next_modal calls this whenever its queue was empty, so many times in a run. The flag
    // keeps a single chain of polls.
    if (!polling) {
        polling = true;
        // The first poll waits for an event loop to run, normally that of the window the test is
        // about to open.
        QTimer::singleShot(0, poll);
    }
}

int run_all_tests(int argc, char** argv)
{
    // A screen the largest dialog fits on, unless a test names a screen of
    // its own.
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen:"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" OFFSCREEN_SCREEN_DIR "/offscreen_1920x1200.json");
    // Qt's own file dialog, which the driver knows, not a desktop's chooser
    // that a platform theme named by the user's session would bring.
    qunsetenv("QT_QPA_PLATFORMTHEME");
    ::testing::InitGoogleTest(&argc, argv);
    fail_tests_that_leave_scripts();
    // Qt reads the platform variables when the application starts, so they are set before this.
    // The session is a local so that it lasts until RUN_ALL_TESTS has returned.
    RendererSession session(make_qt_renderer(argc, argv, "shell tests", nullptr, DisplayServer::Named));
    // Qt's painter hands parts of a paint to its pool, which starts a thread
    // when none is idle, and each thread takes an eventfd that GLib aborts
    // without. One thread, kept from the first paint on, so that a test that
    // lowers the descriptor limit never sees one start.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    return RUN_ALL_TESTS();
}

}  // namespace dialog_driver
