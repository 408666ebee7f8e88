// QtDialogWindow: one dialog template as a Qt dialog: its controls placed in
// dialog units of the template's font, showing the texts the framework hands
// them. Keys, clicks, edits, right clicks and the close box go to the
// framework as raw input; the window decides nothing about what they mean.
#pragma once

#include <QDialog>
#include <QFont>
#include <QMargins>
#include <vector>

#include "dialog_units.h"
#include "renderer.h"

class QMenu;

class QtDialogWindow final : public QDialog, public WindowPeer {
public:
    QtDialogWindow(const DialogTemplate& dialog, const std::vector<ControlFace>& controls, HINSTANCE resources,
                   WindowEvents& events, QWidget* owner);

    int run_modal() override;
    void end(int result) override;
    void set_text(int control, const std::string& shown, int mnemonic) override;
    std::string edited_text(int control) const override;
    void focus(int control, FocusCause cause) override;
    std::optional<UINT> run_system_menu(const std::vector<MenuEntry>& entries,
                                        std::optional<std::pair<int, int>> at) override;
    void set_icons(HICON big, HICON small) override;
    bool is_minimized() const override;
    void minimize() override;
    std::pair<int, int> client_size() const override;
    PaintSurface* paint_surface() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void add_control(const ControlFace& face, HINSTANCE resources);
    void fit_to_screen();
    int index_of(const QWidget* widget) const;
    bool report_key(QKeyEvent* event);
    void run_box_menu(QMenu* own, const QPoint& at);

    WindowEvents& events_;
    const DialogTemplate& dialog_;
    const QFont template_font_;
    QMargins fitted_frame_;
    std::vector<ControlFace> faces_;
    std::vector<QWidget*> widgets_;  // one per face
    PaintSurface* painting_ = nullptr;
    bool setting_text_ = false;
    bool running_ = false;
    bool ended_ = false;
    int result_ = 0;
};
