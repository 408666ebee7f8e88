// Reaching the system menu on real Qt widgets: Shift+F10 and the Menu key
// open it wherever the focus is, its About entry is chosen by its mnemonic,
// and the boxes' own context menus end with its entries. And only the
// default push button looks like the default.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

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

namespace {

// What a popup menu offered and the caption of the About box chosen in it.
struct AboutFromMenu {
    std::vector<std::string> entries;
    std::string about_caption;
};

// Inside a dialog's script: open pops up a menu, which pick acts on from
// inside its own loop (choosing the About entry); the About box that opens
// is closed again.
AboutFromMenu about_from_popup(const std::function<void()>& open, const std::function<void(QMenu*)>& pick)
{
    AboutFromMenu seen;
    on_next_modal([&](ModalWindow& about) {
        seen.about_caption = about.caption();
        about.key(Key::Escape);
    });
    QTimer::singleShot(50, [&] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (const QAction* action : popup->actions())
                seen.entries.push_back(action->isSeparator() ? "-" : action->text().toStdString());
            pick(popup);
        }
    });
    open();
    QTest::qWait(100);
    return seen;
}

}  // namespace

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
        AboutFromMenu seen;
        on_next_modal([&](ModalWindow& w) {
            if (row.focused)
                w.type_text(row.focused, "");
            seen = about_from_popup([&] { QTest::keyClick(QApplication::focusWidget(), row.key, row.modifiers); },
                                    [](QMenu* menu) { QTest::keyClick(menu, Qt::Key_A); });
            w.key(Key::Escape);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(seen.entries, (std::vector<std::string>{"Minimize", "Close", "-", "&About Tolvaruna..."}));
        EXPECT_EQ(seen.about_caption, "About Tolvaruna");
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
        AboutFromMenu seen;
        on_next_modal([&](ModalWindow& w) {
            auto* box = widget_of(w)->findChild<QWidget*>(QString::number(row.id));
            ASSERT_NE(box, nullptr);
            // As a right click delivers it: to the widget under the mouse.
            auto* text = qobject_cast<QPlainTextEdit*>(box);
            QWidget* target = text ? text->viewport() : box;
            seen = about_from_popup(
                [&] {
                    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
                    QApplication::sendEvent(target, &click);
                },
                [](QMenu* menu) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().back()).center());
                });
            w.key(Key::Escape);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        const std::vector<std::string> system{"-", "Minimize", "Close", "-", "&About Tolvaruna..."};
        const std::vector<std::string>& menu = seen.entries;
        ASSERT_GT(menu.size(), system.size()) << "the box's own entries come first";
        EXPECT_EQ(std::vector<std::string>(menu.end() - std::ptrdiff_t(system.size()), menu.end()), system);
        EXPECT_NE(std::find(menu.begin(), menu.end(), "&Copy\tCtrl+C"), menu.end()) << menu.front();
        EXPECT_EQ(seen.about_caption, "About Tolvaruna");
        EXPECT_EQ(pending_scripts(), 0);
    }
}
