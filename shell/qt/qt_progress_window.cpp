#include "qt_progress_window.h"

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Wide enough for a usual home folder's path; a longer one is cut in the
// middle, where its least telling part is.
constexpr int subject_width = 420;

}  // namespace

QtProgressWindow::QtProgressWindow(const char* caption, const ProgressLines& lines)
    : subject_(new QLabel(this)), counts_(new QLabel(this))
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromUtf8(caption));
    subject_->setTextFormat(Qt::PlainText);
    subject_->setFixedWidth(subject_width);
    counts_->setTextFormat(Qt::PlainText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QtProgressWindow::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(subject_);
    layout->addWidget(counts_);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    show_lines(lines);
    show();
    buttons->button(QDialogButtonBox::Cancel)->setFocus();
}

void QtProgressWindow::show_lines(const ProgressLines& lines)
{
    const QString subject = QString::fromUtf8(lines.subject);
    subject_->setText(subject_->fontMetrics().elidedText(subject, Qt::ElideMiddle, subject_width));
    subject_->setToolTip(subject);
    counts_->setText(QString::fromUtf8(lines.counts));
}

bool QtProgressWindow::wait(std::chrono::milliseconds timeout)
{
    if (cancelled_ || woken_.exchange(false))
        return cancelled_;
    QEventLoop loop;
    waiting_ = &loop;
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
    waiting_ = nullptr;
    woken_ = false;
    return cancelled_;
}

void QtProgressWindow::wake()
{
    woken_ = true;
    // Queued to this thread: a loop may only be ended from its own.
    QMetaObject::invokeMethod(
        this, [this] {
            if (waiting_)
                waiting_->quit();
        },
        Qt::QueuedConnection);
}

// Cancel, Escape and the close box all come here.
void QtProgressWindow::reject()
{
    cancelled_ = true;
    if (waiting_)
        waiting_->quit();
}
