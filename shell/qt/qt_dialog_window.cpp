/*
 * Builds a Qt dialog from a dialog template and its control faces, and turns Qt's events into
 * calls on WindowEvents, whose handlers decide what happens. A control is known by one index
 * throughout: its place in faces_ and in widgets_, and the number passed in events. The
 * constructor creates the widgets, sizes them to the screen and then links labels to their
 * targets. Keys, closing and painting are reported rather than handled here, and the dialog ends
 * only through end(), which stops the loop run_modal started.
 */
#include "qt_dialog_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMoveEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTextBlock>
#include <QWindow>
#include <algorithm>
#include <memory>

#include "qt_icons.h"
#include "qt_template_font.h"
#include "screen_fit.h"
#include "window_constants.h"

namespace {

// Holds references only, to a painter and window that must outlive it; paintEvent makes one for
// the length of a single paint message.
class QtPaintSurface final : public PaintSurface {
public:
    QtPaintSurface(QPainter& painter, QWidget& window) : painter_(painter), window_(window) {}

    void draw_icon(int x, int y, HICON icon) override
    {
        painter_.drawPixmap(x, y, icon_pixmap(icon, system_icon_size));
    }
    void erase_background() override { painter_.fillRect(window_.rect(), window_.palette().window()); }

private:
    QPainter& painter_;
    QWidget& window_;
};

QString text_of(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// The text with Qt's mnemonic marks: "&" before the marked character, every
// other "&" doubled.
QString marked_for_qt(const std::string& text, int mnemonic)
{
    // mnemonic is a byte index into text, and -1 marks nothing. For "Save & Exit" with mnemonic 7,
    // the "&" at 5 is doubled and one is put before the "E", which gives "Save && &Exit".
    std::string marked;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (int(i) == mnemonic)
            marked += '&';
        marked += text[i] == '&' ? std::string("&&") : std::string(1, text[i]);
    }
    return QString::fromStdString(marked);
}

// Reads the blocks one by one because Qt's toPlainText would turn non-breaking spaces into
// ordinary ones, and the text read back would differ from the text shown. Newlines go between
// blocks only, so none is added at the end.
QString block_joined_text(const QPlainTextEdit& edit)
{
    QString text;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        if (block != edit.document()->begin())
            text += u'\n';
        text += block.text();
    }
    return text;
}

KeyPress key_press_of(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    KeyPress key;
    // A key with Meta is no dialog key: it stays Other without a character.
    if (modifiers & Qt::MetaModifier)
        return key;
    key.shift = modifiers & Qt::ShiftModifier;
    key.ctrl = modifiers & Qt::ControlModifier;
    key.alt = modifiers & Qt::AltModifier;
    key.repeat = event.isAutoRepeat();
    const int code = event.key();
    switch (code) {
    case Qt::Key_Return:
    case Qt::Key_Enter: key.name = KeyPress::Name::Enter; break;
    case Qt::Key_Escape: key.name = KeyPress::Name::Escape; break;
    case Qt::Key_Space: key.name = KeyPress::Name::Space; break;
    case Qt::Key_Tab: key.name = KeyPress::Name::Tab; break;
    // Qt reports Shift+Tab as a key of its own; here it becomes Tab with shift set, so backward
    // movement needs no extra name.
    case Qt::Key_Backtab:
        key.name = KeyPress::Name::Tab;
        key.shift = true;
        break;
    case Qt::Key_Left: key.name = KeyPress::Name::Left; break;
    case Qt::Key_Up: key.name = KeyPress::Name::Up; break;
    case Qt::Key_Right: key.name = KeyPress::Name::Right; break;
    case Qt::Key_Down: key.name = KeyPress::Name::Down; break;
    case Qt::Key_F10: key.name = KeyPress::Name::F10; break;
    case Qt::Key_Menu: key.name = KeyPress::Name::Menu; break;
    default:
        // Letters and digits come from the key code, because with Ctrl held the event's text is a
        // control character: Ctrl+A has the text 0x01 but still yields 'a'. Other keys use their
        // text in lower case, and only when it is a single UTF-16 unit; otherwise character stays
        // unset.
        if (code >= Qt::Key_A && code <= Qt::Key_Z)
            key.character = char32_t('a' + (code - Qt::Key_A));
        else if (code >= Qt::Key_0 && code <= Qt::Key_9)
            key.character = char32_t('0' + (code - Qt::Key_0));
        else if (event.text().size() == 1)
            key.character = event.text().toLower()[0].unicode();
        break;
    }
    return key;
}

}  // namespace

QtDialogWindow::QtDialogWindow(const DialogTemplate& dialog, const std::vector<ControlFace>& controls,
                               HINSTANCE resources, WindowEvents& events, QWidget* owner)
    : QDialog(owner), events_(events), dialog_(dialog), template_font_(template_font(dialog)), faces_(controls)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (dialog.style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setWindowTitle(text_of(dialog.caption));
    // Widgets are added in the order of faces_, which is what makes one index valid for both
    // vectors.
    for (const ControlFace& face : faces_)
        add_control(face, resources);
    fit_to_screen();
    // A label's buddy underlines its mnemonic; the shortcut Qt makes of it
    // leads where the framework's rule points.
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        // Done after all widgets exist, since a label's target may come later in the template than
        // the label. Only labels with a target get marked text; in a label without a buddy Qt
        // would show the "&" itself.
        if (faces_[i].kind == ControlKind::Label && faces_[i].mnemonic_target >= 0) {
            auto* label = static_cast<QLabel*>(widgets_[i]);
            label->setText(marked_for_qt(faces_[i].text, faces_[i].mnemonic));
            label->setBuddy(widgets_[std::size_t(faces_[i].mnemonic_target)]);
        }
    }
}

void QtDialogWindow::add_control(const ControlFace& face, HINSTANCE resources)
{
    const ControlTemplate& control = *face.source;
    const DWORD style = control.style;
    // The index this widget will have once it is pushed below; the signal handlers capture it by
    // value.
    const int index = int(widgets_.size());
    const Qt::FocusPolicy focus_policy = style & WS_TABSTOP ? Qt::StrongFocus : Qt::ClickFocus;
    QWidget* widget = nullptr;
    switch (face.kind) {
    case ControlKind::Button: {
        auto* button = new QPushButton(marked_for_qt(face.text, face.mnemonic), this);
        // Only the template's default button looks like one: Qt would mark
        // whichever button has the focus (Enter is the framework's anyway).
        button->setAutoDefault(false);
        button->setDefault(face.default_button);
        connect(button, &QPushButton::clicked, this, [this, index] { events_.clicked(index); });
        widget = button;
        widget->setFocusPolicy(focus_policy);
        break;
    }
    case ControlKind::TextEdit: {
        auto* edit = new QPlainTextEdit(this);
        edit->setLineWrapMode(style & ES_AUTOHSCROLL ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        edit->setVerticalScrollBarPolicy(style & WS_VSCROLL ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(style & WS_HSCROLL ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        edit->setReadOnly(style & ES_READONLY);
        edit->setTabChangesFocus(true);
        edit->setFrameShape(style & WS_BORDER ? QFrame::StyledPanel : QFrame::NoFrame);
        // Undoing every change leaves the document unmodified again.
        connect(edit->document(), &QTextDocument::modificationChanged, this, [this, index](bool modified) {
            // The signal comes only when the modified state flips, so a run of typing reports
            // text_edited once, and undoing all of it reports text_restored. Text set by the
            // program is no edit and stays unreported.
            if (setting_text_)
                return;
            if (modified)
                events_.text_edited(index);
            else
                events_.text_restored(index);
        });
        // Replaces Qt's own menu by one with the system entries added. For this widget the
        // requested position is relative to the viewport, hence the mapping through it; a line
        // edit's is relative to the edit itself.
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QPlainTextEdit::customContextMenuRequested, this, [this, edit](const QPoint& at) {
            run_box_menu(edit->createStandardContextMenu(at), edit->viewport()->mapToGlobal(at));
        });
        widget = edit;
        widget->setFocusPolicy(focus_policy);
        break;
    }
    case ControlKind::LineEdit: {
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(style & ES_READONLY);
        edit->setFrame(style & WS_BORDER);
        // textEdited, unlike textChanged, is not sent for setText, so this box needs no
        // setting_text_ guard. It reports each change the user makes, not just the first.
        connect(edit, &QLineEdit::textEdited, this, [this, index] { events_.text_edited(index); });
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QLineEdit::customContextMenuRequested, this, [this, edit](const QPoint& at) {
            run_box_menu(edit->createStandardContextMenu(), edit->mapToGlobal(at));
        });
        widget = edit;
        widget->setFocusPolicy(focus_policy);
        break;
    }
    case ControlKind::Label:
    case ControlKind::Icon: {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setFocusPolicy(Qt::NoFocus);
        if (face.kind == ControlKind::Icon) {
            label->setPixmap(icon_pixmap(resources ? resources->find_icon(control.icon) : nullptr, system_icon_size));
        } else {
            label->setText(QString::fromStdString(face.text));
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setWordWrap(true);
        }
        widget = label;
        break;
    }
    }
    if (!(style & WS_VISIBLE))
        widget->hide();
    if (!face.accessible_name.empty())
        widget->setAccessibleName(QString::fromStdString(face.accessible_name));
    // The control's number names its widget, as the template names it.
    widget->setObjectName(QString::number(control.id));
    // Lets eventFilter see a key before the widget acts on it.
    widget->installEventFilter(this);
    widgets_.push_back(widget);
    // set_text looks the widget up by index, so this must follow the push_back. Going through it
    // makes the initial text count as unmodified and keeps it from being reported as an edit.
    if (face.kind == ControlKind::LineEdit || face.kind == ControlKind::TextEdit)
        set_text(index, face.text, -1);
}

int QtDialogWindow::run_modal()
{
    // A handler may call end() before the dialog is run; then it is never shown and the result is
    // returned straight away.
    if (ended_)
        return result_;
    running_ = true;
    exec();
    running_ = false;
    return result_;
}

void QtDialogWindow::end(int result)
{
    ended_ = true;
    result_ = result;
    // done() is for a running exec() only; before that, the stored ended_ and result_ are enough
    // for run_modal.
    if (running_)
        done(result);
}

void QtDialogWindow::set_text(int control, const std::string& shown, int mnemonic)
{
    QWidget* widget = widgets_[std::size_t(control)];
    const QString text = QString::fromStdString(shown);
    switch (faces_[std::size_t(control)].kind) {
    case ControlKind::LineEdit: {
        auto* edit = static_cast<QLineEdit*>(widget);
        edit->setText(text);
        edit->setModified(false);
        break;
    }
    case ControlKind::TextEdit: {
        auto* edit = static_cast<QPlainTextEdit*>(widget);
        // Mutes the modificationChanged handler for both calls below and puts the former value
        // back on leaving the block.
        const QScopedValueRollback<bool> setting(setting_text_, true);
        edit->setPlainText(text);
        // Makes the new text the baseline: the next edit flips the state and is reported, and
        // undoing back to here reports the text as restored.
        edit->document()->setModified(false);
        break;
    }
    case ControlKind::Button:
        static_cast<QPushButton*>(widget)->setText(marked_for_qt(shown, mnemonic));
        break;
    case ControlKind::Label:
        static_cast<QLabel*>(widget)->setText(text);
        break;
    case ControlKind::Icon:
        break;
    }
}

std::string QtDialogWindow::edited_text(int control) const
{
    const QWidget* widget = widgets_[std::size_t(control)];
    switch (faces_[std::size_t(control)].kind) {
    case ControlKind::LineEdit: return static_cast<const QLineEdit*>(widget)->text().toStdString();
    case ControlKind::TextEdit: return block_joined_text(*static_cast<const QPlainTextEdit*>(widget)).toStdString();
    // Buttons, labels and icons have no text a user can edit, so they give an empty string.
    default: return {};
    }
}

void QtDialogWindow::focus(int control, FocusCause cause)
{
    QWidget* widget = widgets_[std::size_t(control)];
    switch (cause) {
    // With this reason Qt selects a line edit's whole text by itself, so nothing is selected here.
    case FocusCause::Tab:
        widget->setFocus(Qt::TabFocusReason);
        break;
    case FocusCause::Arrow:
        widget->setFocus(Qt::OtherFocusReason);
        break;
    // This reason selects nothing, so the text of either kind of edit box is selected explicitly;
    // other controls just take the focus.
    case FocusCause::Program:
        widget->setFocus(Qt::OtherFocusReason);
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            line->selectAll();
        else if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
            text->selectAll();
        break;
    }
}

std::optional<UINT> QtDialogWindow::run_system_menu(const std::vector<MenuEntry>& entries,
                                                    std::optional<std::pair<int, int>> at)
{
    QMenu menu(this);
    for (const MenuEntry& entry : entries) {
        if (entry.separator)
            menu.addSeparator();
        else
            menu.addAction(QString::fromStdString(entry.text))->setData(entry.command);
    }
    // at is in the dialog's own coordinates; without it the menu opens at the top left corner of
    // the client area.
    const QPoint position = at ? QPoint(at->first, at->second) : QPoint(0, 0);
    // exec blocks until the menu closes and returns null when it was dismissed, which becomes
    // nullopt. The command is read while menu, the owner of the action, still exists.
    if (const QAction* chosen = menu.exec(mapToGlobal(position)))
        return chosen->data().toUInt();
    return std::nullopt;
}

// A dialog larger than the screen's available area is drawn at a smaller
// font, and every control with it, so that the window fits with its frame.
// The frame counts once the platform knows it: at once where the platform
// draws it itself (Wayland), after the window manager has framed the window
// on X11 (moveEvent fits again then).
void QtDialogWindow::fit_to_screen()
{
    const QScreen* screen = this->screen();
    winId();  // creates the platform window, which may know its frame
    fitted_frame_ = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // Starts from the template's font, not the current one, so that fitting again after a frame
    // change does not shrink an already reduced font further and can also enlarge it.
    QFont font = template_font_;
    if (screen) {
        const QRect area = screen->availableGeometry();
        const auto measure = [&](double points) {
            QFont sized = font;
            sized.setPointSizeF(points);
            const DialogUnits units = dialog_units_of(sized);
            return PixelSize{units.x(dialog_.cx), units.y(dialog_.cy)};
        };
        // Dialog units grow with the font, so measure works out the client size the template would
        // take at a trial point size. The frame is passed separately as the sums of its opposite
        // margins: 4 left and 4 right count as 8 in width.
        font.setPointSizeF(fitting_point_size(
            font.pointSizeF(), {area.width(), area.height()},
            {fitted_frame_.left() + fitted_frame_.right(), fitted_frame_.top() + fitted_frame_.bottom()}, measure));
    }
    setFont(font);
    const DialogUnits units = dialog_units_of(font);
    // Fixed, because the controls are placed once per fit and no layout would move them if the
    // user resized the window.
    setFixedSize(units.x(dialog_.cx), units.y(dialog_.cy));
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        const ControlTemplate& control = *faces_[i].source;
        if (faces_[i].kind == ControlKind::Icon)
            widgets_[i]->setGeometry(units.x(control.x), units.y(control.y), system_icon_size,
                                     system_icon_size);  // an icon sizes its control
        else
            widgets_[i]->setGeometry(units.x(control.x), units.y(control.y), units.x(control.cx),
                                     units.y(control.cy));
    }
}

// The focus mark shows from the first frame, as after a Tab: Qt's styles
// draw it only once a key has moved the focus, and Qt forgets that when it
// shows the window.
void QtDialogWindow::showEvent(QShowEvent* event)
{
    setAttribute(Qt::WA_KeyboardFocusChange);
    QDialog::showEvent(event);
}

void QtDialogWindow::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // fit_to_screen stores the margins it used, so moves under an unchanged frame cost only this
    // comparison, and a move caused by fitting does not set off another fit.
    if (windowHandle() && windowHandle()->frameMargins() != fitted_frame_)
        fit_to_screen();
}

// A box's own editing menu, then the system menu's entries, so that a right
// click anywhere reaches them.
void QtDialogWindow::run_box_menu(QMenu* own, const QPoint& at)
{
    // Takes over the menu, which Qt's createStandardContextMenu leaves to its caller. It also owns
    // the actions added below, so chosen may be used only until this function returns.
    const std::unique_ptr<QMenu> menu(own);
    const std::vector<MenuEntry> entries = events_.system_menu_entries();
    std::vector<const QAction*> system_actions;
    if (!entries.empty())
        menu->addSeparator();
    for (const MenuEntry& entry : entries) {
        if (entry.separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(entry.text));
        action->setData(entry.command);
        system_actions.push_back(action);
    }
    const QAction* chosen = menu->exec(at);
    // Only the entries added here are forwarded: Qt's own, such as Copy, have already acted when
    // exec returns, and their data is no system command. A dismissed menu gives null, which is not
    // in the list either.
    if (std::find(system_actions.begin(), system_actions.end(), chosen) != system_actions.end())
        events_.window_message(WM_SYSCOMMAND, chosen->data().toUInt(), 0);
}

void QtDialogWindow::set_icons(HICON big, HICON small)
{
    QIcon window_icon = icon_of(big);
    // Merges both icons into one QIcon, from which Qt picks the size that fits each place.
    for (const QSize& size : icon_of(small).availableSizes())
        window_icon.addPixmap(icon_of(small).pixmap(size));
    setWindowIcon(window_icon);
    // A window of its own carries the program's icons: windows with none of
    // their own (the progress window, message boxes) show them too.
    if (!parentWidget())
        QApplication::setWindowIcon(window_icon);
}

bool QtDialogWindow::is_minimized() const
{
    return isMinimized();
}

void QtDialogWindow::minimize()
{
    showMinimized();
}

std::pair<int, int> QtDialogWindow::client_size() const
{
    return {width(), height()};
}

PaintSurface* QtDialogWindow::paint_surface()
{
    // Null except during the WM_PAINT message that paintEvent sends, so a handler must ask for it
    // anew each time and not keep it.
    return painting_;
}

bool QtDialogWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the key before the focused widget sees it; false lets the widget
    // handle it as usual, so typing works for keys the framework does not claim.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType())
        return report_key(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

void QtDialogWindow::keyPressEvent(QKeyEvent* event)
{
    // Not QDialog's: its own Enter and Escape handling would act twice.
    if (!report_key(event))
        QWidget::keyPressEvent(event);
}

bool QtDialogWindow::report_key(QKeyEvent* event)
{
    // The second argument is the focused control's index, or -1 when no control of the template
    // has the focus.
    return events_.key_pressed(key_press_of(*event), index_of(focusWidget()));
}

void QtDialogWindow::closeEvent(QCloseEvent* event)
{
    // The dialog closes only when its handlers end it.
    event->ignore();
    // Reported as the system menu's close command, so the close button and the menu entry take the
    // same path.
    events_.window_message(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void QtDialogWindow::reject()
{
    // Overrides QDialog's version without calling it: the request arrives as a click on the cancel
    // button, and the dialog stays open unless a handler calls end(). end() uses done(), so it
    // does not come back through here.
    events_.window_message(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void QtDialogWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // Only a click on the bare background counts; one that a child such as a label passed up is
    // left alone.
    if (!childAt(event->pos()))
        events_.context_click(event->pos().x(), event->pos().y());
}

void QtDialogWindow::paintEvent(QPaintEvent*)
{
    // Painter and surface live for this call only, so painting_ points at them just while the
    // message is handled and is cleared before they are destroyed.
    QPainter painter(this);
    QtPaintSurface surface(painter, *this);
    painting_ = &surface;
    events_.window_message(WM_PAINT, 0, 0);
    painting_ = nullptr;
}

int QtDialogWindow::index_of(const QWidget* widget) const
{
    // Compares pointers, so a null widget or one that is no control of the template, such as the
    // dialog itself, falls through to -1.
    for (std::size_t i = 0; i < widgets_.size(); ++i) {
        if (widgets_[i] == widget)
            return int(i);
    }
    return -1;
}
