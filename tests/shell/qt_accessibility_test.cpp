// What screen readers are told about the drawer's controls, read through
// Qt's accessibility interface.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>

#include "dialog_driver.h"
#include "qt_dialog_driver.h"
#include "test_dialogs.h"
#include "tolvaruna_resources.h"

using namespace dialog_driver;

TEST(Accessibility, DrawerControlsAreNamedByTheirTextsAndLabels)
{
    struct Row {
        const char* name;
        int id;
        QAccessible::Role role;
        const char* accessible_name;
    };
    const Row rows[] = {
        {"press-button", 1000, QAccessible::Button, "PRESS"},
        {"select-button", 1002, QAccessible::Button, "Select Word File"},
        {"max-number-box-by-its-label", 1003, QAccessible::EditableText, "Max Number"},
        {"label", -1, QAccessible::StaticText, "Max Number"},
    };
    UsingResources resources(&tolvaruna_resources);
    DrawerTemplateDialog dlg;
    on_next_modal([&](ModalWindow& w) {
        QWidget* window = widget_of(w);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            auto* widget = window->findChild<QWidget*>(QString::number(row.id), Qt::FindDirectChildrenOnly);
            ASSERT_NE(widget, nullptr);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            ASSERT_NE(accessible, nullptr);
            EXPECT_EQ(accessible->role(), row.role);
            EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), row.accessible_name);
        }
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(pending_scripts(), 0);
}
