// QtDialogWindow: one dialog template as a Qt dialog: its controls placed
// in dialog units of the template's font, its keys, close box and system
// menu turned into the framework's messages, its edit boxes holding the
// bytes the framework hands them. It decides nothing about what a message
// means: that is the framework's message map.
#pragma once

#include <QDialog>
#include <vector>

#include "dialog_units.h"
#include "renderer.h"

class QPainter;

class QtDialogWindow final : public QDialog, public WindowPeer {
public:
    QtDialogWindow(const DialogTemplate& dialog, HINSTANCE resources, WindowEvents& events, QWidget* owner);

    int run_modal(bool focus_first) override;
    void end(int result) override;
    CString control_text(int id) const override;
    void set_control_text(int id, const CString& bytes) override;
    void focus_control(int id) override;
    bool has_system_menu() const override;
    void append_menu_item(bool separator, UINT command, const char* text) override;
    void reset_system_menu() override;
    HICON set_icon(HICON icon, bool big) override;
    bool is_minimized() const override;
    void minimize() override;
    std::pair<int, int> client_size() const override;
    PaintSurface* paint_surface() override;

    // The control's widget for a number of the template, else null (the
    // test driver finds controls by number through this).
    QWidget* control_widget(int id) const;
    // The number of the control the widget is, else 0.
    int id_of(const QWidget* widget) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void reject() override;

private:
    enum class Kind { Button, LineEdit, TextEdit, Label };
    struct Control {
        int id;
        DWORD style;
        Kind kind;
        QWidget* widget;
        CString bytes;  // an edit box's bytes as last set
    };
    struct MenuItem {
        bool separator;
        UINT command;
        QString text;
    };

    void add_control(const ControlTemplate& control, const DialogUnits& units, HINSTANCE resources);
    void chain_tab_order_and_mnemonics();
    const Control* control_of(const QWidget* widget) const;
    Control* find(int id);
    const Control* find(int id) const;
    bool handle_key(QKeyEvent* event);
    bool move_in_group(const Control& from, int step);
    void open_system_menu(const QPoint& global_position);
    void send(UINT message, WPARAM wParam, LPARAM lParam = 0);

    WindowEvents& events_;
    DWORD style_;
    std::vector<Control> controls_;
    std::vector<MenuItem> appended_menu_;
    HICON big_icon_ = nullptr;
    HICON small_icon_ = nullptr;
    PaintSurface* painting_ = nullptr;
    bool running_ = false;
    bool ended_ = false;
    int result_ = 0;
};
