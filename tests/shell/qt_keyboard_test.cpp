// Reaching the system menu on real Qt widgets: Shift+F10 and the Menu key
// open it wherever the focus is, its About entry is chosen by its mnemonic,
// and the boxes' own context menus end with its entries. And only the
// default push button looks like the default.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QContextMenuEvent>
#include <QPlainTextEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "dialog_driver.h"
#include "qt_dialog_driver.h"
#include "test_dialogs.h"
#include "tolvaruna_resources.h"

using namespace dialog_driver;

TEST(Keyboard, ShiftF10AndTheMenuKeyOpenTheSystemMenuAndReachAbout)
{
    struct Row {
        const char* name;
        int focused;  // 0: the first focus, PRESS
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Row rows[] = {
        {"shift-f10-on-press", 0, Qt::Key_F10, Qt::ShiftModifier},
        {"shift-f10-in-the-max-number-box", 1003, Qt::Key_F10, Qt::ShiftModifier},
        {"menu-key-in-the-text-box", 1001, Qt::Key_Menu, Qt::NoModifier},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UsingResources resources(&tolvaruna_resources);
        DrawerTemplateDialog dlg;
        std::vector<std::string> menu;
        std::string about_caption;
        on_next_modal([&](ModalWindow& w) {
            if (row.focused)
                w.type_text(row.focused, "");
            on_next_modal([&](ModalWindow& about) {
                about_caption = about.caption();
                about.key(Key::Escape);
            });
            // The menu runs its own loop: act in it from inside, by key.
            QTimer::singleShot(50, [&] {
                if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    for (const QAction* action : popup->actions())
                        menu.push_back(action->isSeparator() ? "-" : action->text().toStdString());
                    QTest::keyClick(popup, Qt::Key_A);
                }
            });
            QTest::keyClick(QApplication::focusWidget(), row.key, row.modifiers);
            QTest::qWait(100);
            w.key(Key::Escape);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(menu, (std::vector<std::string>{"Minimize", "Close", "-", "&About Tolvaruna..."}));
        EXPECT_EQ(about_caption, "About Tolvaruna");
        EXPECT_EQ(pending_scripts(), 0);
    }
}

TEST(Keyboard, OnlyTheDefaultButtonLooksLikeTheDefaultWhereverTheFocusIs)
{
    struct Row {
        const char* name;
        const ResourceTable* resources;
        UINT dialog;
        std::vector<std::string> defaults;  // button texts
    };
    const Row rows[] = {
        {"drawer-has-no-default-button", &tolvaruna_resources, IDD_TOLVARUNA_DIALOG, {}},
        {"about-box-ok-is-the-default", &tolvaruna_resources, IDD_ABOUTBOX, {"OK"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UsingResources resources(row.resources);
        CDialog dlg(row.dialog);
        on_next_modal([&](ModalWindow& w) {
            const QList<QPushButton*> buttons = widget_of(w)->findChildren<QPushButton*>();
            ASSERT_FALSE(buttons.isEmpty());
            for (int step = 0; step < 3; ++step) {
                std::vector<std::string> defaults;
                for (const QPushButton* button : buttons) {
                    EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
                    if (button->isDefault())
                        defaults.push_back(button->text().toStdString());
                }
                EXPECT_EQ(defaults, row.defaults) << "after " << step << " Tab presses";
                w.key(Key::Tab);
            }
            w.key(Key::Escape);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(pending_scripts(), 0);
    }
}

TEST(Keyboard, BoxContextMenusEndWithTheSystemMenuAndReachAbout)
{
    struct Row {
        const char* name;
        int id;
    };
    const Row rows[] = {{"text-box", 1001}, {"max-number-box", 1003}, {"read-only-result-box", 1004}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UsingResources resources(&tolvaruna_resources);
        DrawerTemplateDialog dlg;
        std::vector<std::string> menu;
        std::string about_caption;
        on_next_modal([&](ModalWindow& w) {
            auto* box = widget_of(w)->findChild<QWidget*>(QString::number(row.id));
            ASSERT_NE(box, nullptr);
            // As a right click delivers it: to the widget under the mouse.
            auto* text = qobject_cast<QPlainTextEdit*>(box);
            QWidget* target = text ? text->viewport() : box;
            on_next_modal([&](ModalWindow& about) {
                about_caption = about.caption();
                about.key(Key::Escape);
            });
            QTimer::singleShot(50, [&] {
                auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!popup)
                    return;
                for (const QAction* action : popup->actions())
                    menu.push_back(action->isSeparator() ? "-" : action->text().toStdString());
                QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(popup->actions().back()).center());
            });
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(target, &click);
            QTest::qWait(100);
            w.key(Key::Escape);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        const std::vector<std::string> system{"-", "Minimize", "Close", "-", "&About Tolvaruna..."};
        ASSERT_GT(menu.size(), system.size()) << "the box's own entries come first";
        EXPECT_EQ(std::vector<std::string>(menu.end() - std::ptrdiff_t(system.size()), menu.end()), system);
        EXPECT_NE(std::find(menu.begin(), menu.end(), "&Copy\tCtrl+C"), menu.end()) << menu.front();
        EXPECT_EQ(about_caption, "About Tolvaruna");
        EXPECT_EQ(pending_scripts(), 0);
    }
}
