// The progress window as a small Qt dialog of its own: two lines of text and
// a Cancel button, which Escape and the close box stand for.
#pragma once

#include <QDialog>
#include <QLabel>
#include <atomic>

#include "progress_window.h"

class QEventLoop;

class QtProgressWindow final : public QDialog, public ProgressPeer {
public:
    QtProgressWindow(const char* caption, const ProgressLines& lines);

    void show_lines(const ProgressLines& lines) override;
    bool wait(std::chrono::milliseconds timeout) override;
    void wake() override;

protected:
    void reject() override;

private:
    QLabel* subject_;
    QLabel* counts_;
    bool cancelled_ = false;
    std::atomic<bool> woken_ = false;
    QEventLoop* waiting_ = nullptr;
};
