// The Qt progress window, offscreen: what it shows, the three ways to
// cancel, and the wake from the scan's thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <thread>

#include "qt_progress_window.h"

namespace {

// Long enough that a wait which is not ended early fails the test by its
// timeout instead of passing by chance.
constexpr std::chrono::hours never{1};

// findChildren returns the labels in child order, so comparing the lists checks the order of the
// lines as well as their texts.
QStringList label_texts(const QWidget& window)
{
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

}  // namespace

TEST(QtProgressWindow, ShowsTheLinesAndTheirUpdates)
{
    QtProgressWindow window("Fermeda", {"Scanning /home/anna", "0 entries, 0 bytes"});
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Fermeda");
    EXPECT_EQ(label_texts(window), QStringList({"Scanning /home/anna", "0 entries, 0 bytes"}));
    window.show_lines({"Scanning /home/anna", "12 entries, 1.5 kB"});
    EXPECT_EQ(label_texts(window), QStringList({"Scanning /home/anna", "12 entries, 1.5 kB"}));
    const QList<QPushButton*> buttons = window.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    // text() returns a copy, so removing the mnemonic mark leaves the button's caption as it is.
    EXPECT_EQ(buttons[0]->text().remove(u'&'), "Cancel");
}

TEST(QtProgressWindow, CancelEscapeAndTheCloseBoxEachCancel)
{
    struct Row {
        const char* name;
        std::function<void(QtProgressWindow&)> act;
    };
    const Row rows[] = {
        {"cancel-button", [](QtProgressWindow& w) { w.findChild<QPushButton*>()->click(); }},
        {"escape", [](QtProgressWindow& w) { QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_Escape); }},
        {"close-box", [](QtProgressWindow& w) { w.close(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QtProgressWindow window("Fermeda", {"Scanning /", "0 entries, 0 bytes"});
        // The timer fires from the event loop that wait runs, so the cancel arrives while wait is
        // blocking.
        QTimer::singleShot(0, &window, [&] { row.act(window); });
        EXPECT_TRUE(window.wait(never));
        // The cancel is remembered: nothing new happens to end this second wait, and it must still
        // return true.
        EXPECT_TRUE(window.wait(never)) << "a cancel stays";
    }
}

TEST(QtProgressWindow, WaitEndsWhenTheTimeIsUpWithoutCancel)
{
    QtProgressWindow window("Fermeda", {"Scanning /", "0 entries, 0 bytes"});
    EXPECT_FALSE(window.wait(std::chrono::milliseconds(1)));
    EXPECT_TRUE(window.isVisible());
}

TEST(QtProgressWindow, WakeFromAnotherThreadEndsTheWait)
{
    struct Row {
        const char* name;
        bool before_wait;
    };
    const Row rows[] = {{"during-the-wait", false}, {"before-the-wait", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QtProgressWindow window("Fermeda", {"Scanning /", "0 entries, 0 bytes"});
        std::thread scan;
        // Here the thread is joined before wait begins, so the wake has to be remembered, or wait
        // would sit out the hour. In the other row the timer starts the thread from inside wait.
        if (row.before_wait)
            std::thread([&] { window.wake(); }).join();
        else
            QTimer::singleShot(0, &window, [&] { scan = std::thread([&] { window.wake(); }); });
        EXPECT_FALSE(window.wait(never));
        // The timer assigns scan on this same thread, so reading it here is no race. Destroying a
        // thread that is still joinable ends the program, and the join also keeps window alive
        // until wake has returned.
        if (scan.joinable())
            scan.join();
    }
}
