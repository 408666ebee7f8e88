// The progress window in the terminal: a frame with the caption, the two
// lines and a Cancel button, centred on the screen. While it waits it reads
// the terminal itself: Escape, Enter, Space, Ctrl+C, a click on Cancel or on
// the close box ask to cancel. Another thread wakes it through a pipe.
#pragma once

#include "progress_window.h"
#include "term_screen.h"

class TermProgressWindow final : public ProgressPeer, public TermLayer {
public:
    TermProgressWindow(TermScreen& screen, const char* caption, const ProgressLines& lines);
    ~TermProgressWindow() override;
    TermProgressWindow(const TermProgressWindow&) = delete;
    TermProgressWindow& operator=(const TermProgressWindow&) = delete;

    void show_lines(const ProgressLines& lines) override;
    bool wait(std::chrono::milliseconds timeout) override;
    void wake() override;

    LayerKind kind() const override { return LayerKind::Progress; }
    int height() const override { return 7; }
    int width() const override { return 64; }
    void draw(Canvas& canvas) override;
    CellRect focus_area() const override { return button(); }
    std::optional<std::pair<int, int>> cursor() const override;

private:
    CellRect button() const { return {height() - 2, (width() - 10) / 2, 1, 10}; }
    bool asks_to_cancel(const InputEvent& event) const;

    TermScreen& screen_;
    std::string caption_;
    ProgressLines lines_;
    int wake_pipe_[2] = {-1, -1};
};
