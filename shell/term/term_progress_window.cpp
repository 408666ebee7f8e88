/*
 * Shows two lines of progress with a way to cancel, and lets the caller wait for a time, a wake or
 * a cancel. wait watches the terminal and the pipe together; wake only writes a byte to the pipe,
 * and show_lines replaces the text and redraws. The window is on the screen from its constructor
 * to its destructor.
 */
#include "term_progress_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

TermProgressWindow::TermProgressWindow(TermScreen& screen, const char* caption, const ProgressLines& lines)
    : screen_(screen), caption_(caption ? caption : ""), lines_(lines)
{
    // Non-blocking, so that a wake never waits and draining stops when empty.
    if (::pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_pipe_[0] = wake_pipe_[1] = -1;
    screen_.show(*this);
    screen_.draw();
}

TermProgressWindow::~TermProgressWindow()
{
    screen_.hide(*this);
    screen_.draw();
    for (int fd : wake_pipe_) {
        if (fd >= 0)
            ::close(fd);
    }
}

void TermProgressWindow::show_lines(const ProgressLines& lines)
{
    lines_ = lines;
    screen_.draw();
}

void TermProgressWindow::wake()
{
    const char byte = 1;
    // A write broken off by a signal is tried again. A full pipe fails with EAGAIN and ends the
    // loop, which loses nothing: the bytes already in it will wake the reader.
    while (wake_pipe_[1] >= 0 && ::write(wake_pipe_[1], &byte, 1) < 0 && errno == EINTR) {
    }
}

bool TermProgressWindow::wait(std::chrono::milliseconds timeout)
{
    // The deadline is fixed once, so key presses and clicks don't lengthen the wait. True means
    // cancel; a timeout and a wake both give false.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        const std::optional<InputEvent> event = screen_.terminal().read(int(left.count()), wake_pipe_[0]);
        if (!event) {
            char drained[64];
            bool woken = false;
            // Empties the pipe, so that several wakes before this point end one wait and not the
            // next ones as well. With nothing drained, the wait goes on for the time left.
            while (wake_pipe_[0] >= 0 && ::read(wake_pipe_[0], drained, sizeof drained) > 0)
                woken = true;
            if (woken)
                return false;
            continue;
        }
        if (event->type == InputEvent::Type::Key && event->ctrl && event->text == "z")
            screen_.terminal().suspend();
        else if (asks_to_cancel(*event))
            return true;
        screen_.draw();
    }
}

bool TermProgressWindow::asks_to_cancel(const InputEvent& event) const
{
    if (event.type == InputEvent::Type::Click) {
        const int row = event.row - origin_row;
        const int column = event.column - origin_column;
        // The close box takes columns 60 to 62 of the 64, where draw puts [x] over the frame's top
        // row.
        return button().contains(row, column) || (row == 0 && column >= width() - 4 && column < width() - 1);
    }
    // Ctrl+C too: in raw mode it is no interrupt, yet it is what a person
    // presses to stop a long run.
    return event.type == InputEvent::Type::Key &&
           (event.key == KeyName::Escape || event.key == KeyName::Enter ||
            (event.key == KeyName::Character && event.text == " " && !event.alt && !event.ctrl) ||
            (event.key == KeyName::Character && event.text == "c" && event.ctrl));
}

void TermProgressWindow::draw(Canvas& canvas)
{
    const CellRect whole{0, 0, height(), width()};
    canvas.fill(whole, CellStyle::Plain);
    canvas.frame(whole, caption_, CellStyle::Plain);
    canvas.text(0, width() - 4, "[x]", CellStyle::Plain, 3);
    canvas.text(1, 2, lines_.subject, CellStyle::Plain, width() - 4);
    canvas.text(2, 2, lines_.counts, CellStyle::Plain, width() - 4);
    const CellRect cancel = button();
    canvas.fill(cancel, CellStyle::Reverse);
    canvas.text(cancel.row, cancel.column, "[ Cancel ]", CellStyle::Reverse, cancel.width);
}

std::optional<std::pair<int, int>> TermProgressWindow::cursor() const
{
    return std::pair{button().row, button().column + 2};
}
