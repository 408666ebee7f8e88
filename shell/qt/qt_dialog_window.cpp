#include "qt_dialog_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <cstring>
#include <utility>

#include "qt_icons.h"
#include "qt_template_font.h"
#include "shown_text.h"
#include "window_constants.h"

namespace {

class QtPaintSurface final : public PaintSurface {
public:
    QtPaintSurface(QPainter& painter, QWidget& window) : painter_(painter), window_(window) {}

    void draw_icon(int x, int y, HICON icon) override
    {
        painter_.drawPixmap(x, y, icon_pixmap(icon, icon_size));
    }
    void erase_background() override { painter_.fillRect(window_.rect(), window_.palette().window()); }

private:
    static constexpr int icon_size = 32;  // GetSystemMetrics(SM_CXICON)
    QPainter& painter_;
    QWidget& window_;
};

// "&x" marks a mnemonic, "&&" is an ampersand: the text without the marks.
QString without_mnemonics(const QString& text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

QString text_of(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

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

bool takes_focus(const QWidget* widget)
{
    return widget->focusPolicy() != Qt::NoFocus && widget->isVisibleTo(widget->window()) && widget->isEnabled();
}

}  // namespace

QtDialogWindow::QtDialogWindow(const DialogTemplate& dialog, HINSTANCE resources, WindowEvents& events,
                               QWidget* owner)
    : QDialog(owner), events_(events), style_(dialog.style)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style_ & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setWindowTitle(text_of(dialog.caption));
    const QFont font = template_font(dialog);
    setFont(font);
    const DialogUnits units = dialog_units_of(font);
    setFixedSize(units.x(dialog.cx), units.y(dialog.cy));
    for (const ControlTemplate& control : dialog.controls)
        add_control(control, units, resources);
    chain_tab_order_and_mnemonics();
}

void QtDialogWindow::add_control(const ControlTemplate& control, const DialogUnits& units, HINSTANCE resources)
{
    const DWORD style = control.style;
    const bool tab_stop = style & WS_TABSTOP;
    QWidget* widget = nullptr;
    Kind kind;
    if (std::strcmp(control.window_class, "button") == 0) {
        auto* button = new QPushButton(text_of(control.text), this);
        button->setDefault((style & 0x0F) == BS_DEFPUSHBUTTON);
        const int id = control.id;
        connect(button, &QPushButton::clicked, this, [this, id] { send(WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED)); });
        button->setFocusPolicy(tab_stop ? Qt::StrongFocus : Qt::ClickFocus);
        widget = button;
        kind = Kind::Button;
    } else if (std::strcmp(control.window_class, "edit") == 0) {
        if (style & ES_MULTILINE) {
            auto* edit = new QPlainTextEdit(this);
            edit->setLineWrapMode(style & ES_AUTOHSCROLL ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
            edit->setVerticalScrollBarPolicy(style & WS_VSCROLL ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            edit->setHorizontalScrollBarPolicy(style & WS_HSCROLL ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            edit->setReadOnly(style & ES_READONLY);
            edit->setTabChangesFocus(true);
            edit->setFrameShape(style & WS_BORDER ? QFrame::StyledPanel : QFrame::NoFrame);
            widget = edit;
            kind = Kind::TextEdit;
        } else {
            auto* edit = new QLineEdit(this);
            edit->setReadOnly(style & ES_READONLY);
            edit->setFrame(style & WS_BORDER);
            widget = edit;
            kind = Kind::LineEdit;
        }
        widget->setFocusPolicy(tab_stop ? Qt::StrongFocus : Qt::ClickFocus);
    } else {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setFocusPolicy(Qt::NoFocus);
        if ((style & SS_TYPEMASK) == SS_ICON) {
            label->setPixmap(icon_pixmap(resources ? resources->find_icon(control.icon) : nullptr, 32));
        } else {
            label->setText(text_of(control.text));
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setWordWrap(true);
        }
        widget = label;
        kind = Kind::Label;
    }
    if ((style & SS_TYPEMASK) == SS_ICON && kind == Kind::Label)
        widget->setGeometry(units.x(control.x), units.y(control.y), 32, 32);  // an icon sizes its control
    else
        widget->setGeometry(units.x(control.x), units.y(control.y), units.x(control.cx), units.y(control.cy));
    if (!(style & WS_VISIBLE))
        widget->hide();
    widget->installEventFilter(this);
    controls_.push_back({control.id, style, kind, widget, CString()});
    if (kind == Kind::LineEdit || kind == Kind::TextEdit)
        set_control_text(control.id, CString(control.text ? control.text : ""));
}

// Tab order is template order. A label's mnemonic moves the focus to the
// next control that takes it; SS_NOPREFIX shows "&" as it is.
void QtDialogWindow::chain_tab_order_and_mnemonics()
{
    QWidget* previous = nullptr;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        Control& control = controls_[i];
        if (control.widget->focusPolicy() != Qt::NoFocus) {
            if (previous)
                setTabOrder(previous, control.widget);
            previous = control.widget;
        }
        auto* label = qobject_cast<QLabel*>(control.widget);
        if (!label || (control.style & SS_TYPEMASK) == SS_ICON || (control.style & SS_NOPREFIX))
            continue;
        QWidget* buddy = nullptr;
        for (std::size_t j = i + 1; j < controls_.size() && !buddy; ++j) {
            if (controls_[j].widget->focusPolicy() != Qt::NoFocus)
                buddy = controls_[j].widget;
        }
        if (buddy)
            label->setBuddy(buddy);
        else
            label->setText(without_mnemonics(label->text()));
    }
}

int QtDialogWindow::run_modal(bool focus_first)
{
    if (ended_)
        return result_;
    if (focus_first) {
        for (const Control& control : controls_) {
            if ((control.style & WS_TABSTOP) && takes_focus(control.widget)) {
                focus_control(control.id);
                break;
            }
        }
    }
    running_ = true;
    exec();
    running_ = false;
    return result_;
}

void QtDialogWindow::end(int result)
{
    ended_ = true;
    result_ = result;
    if (running_)
        done(result);
}

CString QtDialogWindow::control_text(int id) const
{
    const Control* control = find(id);
    if (!control)
        return {};
    switch (control->kind) {
    case Kind::LineEdit: {
        const auto* edit = static_cast<const QLineEdit*>(control->widget);
        return edit->isModified() ? typed_bytes(edit->text().toStdString(), false) : control->bytes;
    }
    case Kind::TextEdit: {
        const auto* edit = static_cast<const QPlainTextEdit*>(control->widget);
        return edit->document()->isModified() ? typed_bytes(block_joined_text(*edit).toStdString(), true)
                                              : control->bytes;
    }
    case Kind::Button:
        return CString(static_cast<const QPushButton*>(control->widget)->text().toStdString().c_str());
    case Kind::Label:
        return CString(static_cast<const QLabel*>(control->widget)->text().toStdString().c_str());
    }
    return {};
}

void QtDialogWindow::set_control_text(int id, const CString& bytes)
{
    Control* control = find(id);
    if (!control)
        return;
    switch (control->kind) {
    // Copy and shown text are made first: when memory runs out for either,
    // the box keeps both its bytes and what it shows.
    case Kind::LineEdit: {
        CString kept(bytes);
        const QString shown = QString::fromStdString(shown_text(bytes.GetString(), bytes.GetLength(), false));
        auto* edit = static_cast<QLineEdit*>(control->widget);
        edit->setText(shown);
        edit->setModified(false);
        control->bytes = std::move(kept);
        break;
    }
    case Kind::TextEdit: {
        CString kept(bytes);
        const QString shown = QString::fromStdString(shown_text(bytes.GetString(), bytes.GetLength(), true));
        auto* edit = static_cast<QPlainTextEdit*>(control->widget);
        edit->setPlainText(shown);
        edit->document()->setModified(false);
        control->bytes = std::move(kept);
        break;
    }
    case Kind::Button:
        static_cast<QPushButton*>(control->widget)->setText(QString::fromUtf8(bytes.GetString()));
        break;
    case Kind::Label:
        static_cast<QLabel*>(control->widget)->setText(QString::fromUtf8(bytes.GetString()));
        break;
    }
}

void QtDialogWindow::focus_control(int id)
{
    Control* control = find(id);
    if (!control)
        return;
    control->widget->setFocus(Qt::OtherFocusReason);
    if (control->kind == Kind::LineEdit)
        static_cast<QLineEdit*>(control->widget)->selectAll();
    else if (control->kind == Kind::TextEdit)
        static_cast<QPlainTextEdit*>(control->widget)->selectAll();
}

bool QtDialogWindow::has_system_menu() const
{
    return style_ & WS_SYSMENU;
}

void QtDialogWindow::append_menu_item(bool separator, UINT command, const char* text)
{
    appended_menu_.push_back({separator, command, text_of(text)});
}

void QtDialogWindow::reset_system_menu()
{
    appended_menu_.clear();
}

HICON QtDialogWindow::set_icon(HICON icon, bool big)
{
    HICON& slot = big ? big_icon_ : small_icon_;
    const HICON previous = slot;
    slot = icon;
    QIcon window_icon = icon_of(big_icon_);
    for (const QSize& size : icon_of(small_icon_).availableSizes())
        window_icon.addPixmap(icon_of(small_icon_).pixmap(size));
    setWindowIcon(window_icon);
    return previous;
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
    return painting_;
}

QWidget* QtDialogWindow::control_widget(int id) const
{
    const Control* control = find(id);
    return control ? control->widget : nullptr;
}

int QtDialogWindow::id_of(const QWidget* widget) const
{
    const Control* control = control_of(widget);
    return control && control->id != -1 ? control->id : 0;
}

bool QtDialogWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType())
        return handle_key(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

void QtDialogWindow::keyPressEvent(QKeyEvent* event)
{
    // Not QDialog's: its own Enter and Escape handling would act twice.
    if (!handle_key(event))
        QWidget::keyPressEvent(event);
}

// Enter: a line break in an ES_WANTRETURN box, a click on a focused button,
// else the default button's command (IDOK when there is none). Escape:
// IDCANCEL. Alt+Space: the system menu. Arrows on a button: the previous or
// next control of its group.
bool QtDialogWindow::handle_key(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const Control* focused = control_of(focusWidget());
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (modifiers != Qt::NoModifier)
            return false;
        if (focused && focused->kind == Kind::TextEdit && (focused->style & ES_WANTRETURN))
            return false;
        if (focused && focused->kind == Kind::Button) {
            static_cast<QPushButton*>(focused->widget)->click();
            return true;
        }
        int command = IDOK;
        for (const Control& control : controls_) {
            if (control.kind == Kind::Button && (control.style & 0x0F) == BS_DEFPUSHBUTTON)
                command = control.id;
        }
        send(WM_COMMAND, MAKEWPARAM(WORD(command), BN_CLICKED));
        return true;
    }
    case Qt::Key_Escape:
        if (modifiers != Qt::NoModifier)
            return false;
        send(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
        return true;
    case Qt::Key_Space:
        if (modifiers != Qt::AltModifier || !has_system_menu())
            return false;
        open_system_menu(mapToGlobal(QPoint(0, 0)));
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (modifiers != Qt::NoModifier || !focused || focused->kind != Kind::Button)
            return false;
        return move_in_group(*focused, event->key() == Qt::Key_Left || event->key() == Qt::Key_Up ? -1 : 1);
    default:
        return false;
    }
}

// A group runs from a WS_GROUP control (or the first) to the next one.
bool QtDialogWindow::move_in_group(const Control& from, int step)
{
    const auto index = std::size_t(&from - controls_.data());
    std::size_t first = index;
    while (first > 0 && !(controls_[first].style & WS_GROUP))
        --first;
    std::size_t end = index + 1;
    while (end < controls_.size() && !(controls_[end].style & WS_GROUP))
        ++end;
    const int count = int(end - first);
    const int position = int(index - first);
    for (int k = 1; k < count; ++k) {
        const std::size_t i = first + std::size_t(((position + step * k) % count + count) % count);
        if (takes_focus(controls_[i].widget)) {
            controls_[i].widget->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return true;
}

void QtDialogWindow::closeEvent(QCloseEvent* event)
{
    // The dialog closes only when its handlers end it.
    event->ignore();
    send(WM_SYSCOMMAND, SC_CLOSE);
}

void QtDialogWindow::reject()
{
    send(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
}

void QtDialogWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (has_system_menu() && !childAt(event->pos()))
        open_system_menu(event->globalPos());
}

void QtDialogWindow::open_system_menu(const QPoint& global_position)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Minimize"))->setData(SC_MINIMIZE);
    menu.addAction(QStringLiteral("Close"))->setData(SC_CLOSE);
    for (const MenuItem& item : appended_menu_) {
        if (item.separator)
            menu.addSeparator();
        else
            menu.addAction(item.text)->setData(item.command);
    }
    // The command is sent once the menu is gone, as the original does.
    if (const QAction* chosen = menu.exec(global_position))
        send(WM_SYSCOMMAND, chosen->data().toUInt());
}

void QtDialogWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QtPaintSurface surface(painter, *this);
    painting_ = &surface;
    send(WM_PAINT, 0);
    painting_ = nullptr;
}

const QtDialogWindow::Control* QtDialogWindow::control_of(const QWidget* widget) const
{
    for (const Control& control : controls_) {
        if (control.widget == widget)
            return &control;
    }
    return nullptr;
}

QtDialogWindow::Control* QtDialogWindow::find(int id)
{
    for (Control& control : controls_) {
        if (control.id == id && id != -1)
            return &control;
    }
    return nullptr;
}

const QtDialogWindow::Control* QtDialogWindow::find(int id) const
{
    return const_cast<QtDialogWindow*>(this)->find(id);
}

void QtDialogWindow::send(UINT message, WPARAM wParam, LPARAM lParam)
{
    events_.window_message(message, wParam, lParam);
}
