// TermDialogWindow: one dialog template drawn in terminal cells, 4
// horizontal dialog units a column and 8 vertical ones a row, inside a frame
// with the caption; its keys, clicks and wheel turns reported to the
// framework as they come, and the editing of its boxes done where the
// framework leaves a key to the control. It decides nothing about what a key
// means to the dialog: that is the framework's (dialog_navigation.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "renderer.h"
#include "term_edit_model.h"
#include "term_screen.h"
#include "term_template_cells.h"

class TermDialogWindow final : public WindowPeer, public TermLayer {
public:
    // owner: the layer it is drawn over, or null.
    TermDialogWindow(TermScreen& screen, const DialogTemplate& dialog, const std::vector<ControlFace>& controls,
                     HINSTANCE resources, WindowEvents& events, TermLayer* owner);

    int run_modal() override;
    void end(int result) override;
    void set_text(int control, const std::string& shown, int mnemonic) override;
    std::string edited_text(int control) const override;
    void focus(int control, FocusCause cause) override;
    std::optional<UINT> run_system_menu(const std::vector<MenuEntry>& entries,
                                        std::optional<std::pair<int, int>> at) override;
    void set_icons(HICON big, HICON small) override;
    bool is_minimized() const override { return minimized_; }
    void minimize() override;
    std::pair<int, int> client_size() const override;
    PaintSurface* paint_surface() override { return painting_; }

    const DialogTemplate& dialog_template() const { return dialog_; }
    // Where a control stands now, in the layer's cells (the frame's
    // included).
    CellRect control_cells(int index) const;
    // The test driver's: where a button's or a label's text shows now, in
    // the layer's cells (a button's brackets left out).
    CellRect text_cells(int index) const;

    LayerKind kind() const override { return LayerKind::Dialog; }
    bool finished() const override { return ended_; }
    void fit(int rows, int columns) override;
    int height() const override;
    int width() const override;
    void draw(Canvas& canvas) override;
    CellRect focus_area() const override;
    std::optional<std::pair<int, int>> cursor() const override;

private:
    struct Control {
        const ControlTemplate* source;
        ControlKind kind;
        CellRect rect;  // in the client area's cells
        std::string text;
        int mnemonic = -1;
        bool default_button = false;
        std::unique_ptr<EditModel> edit;
    };

    // The fewest cells the control takes: what its text needs.
    CellSize least_cells(const Control& control) const;
    // Where a button's or a label's text is drawn, in the layer's cells.
    CellRect label_cells(const Control& control) const;
    bool handle(const InputEvent& event);
    void handle_key(const InputEvent& event);
    void edit_key(Control& control, const InputEvent& event);
    void click(int row, int column);
    void wheel(int row, int column, int lines);
    int control_at(int row, int column) const;
    // Where a box's text shows, in client cells.
    CellRect text_area(const Control& control) const;
    void draw_control(Canvas& canvas, const Control& control, bool focused);
    void draw_edit(Canvas& canvas, const Control& control, bool focused);
    void draw_minimized(Canvas& canvas);

    TermScreen& screen_;
    WindowEvents& events_;
    TermLayer* owner_;
    const DialogTemplate& dialog_;
    std::string caption_;
    int client_width_ = 1;
    int client_height_ = 1;
    std::optional<std::pair<int, int>> fitted_for_;  // the screen's rows and columns
    std::vector<Control> controls_;
    int focused_ = -1;
    HICON small_icon_ = nullptr;
    bool minimized_ = false;
    PaintSurface* painting_ = nullptr;
    bool ended_ = false;
    int result_ = 0;
};
