// What screen readers are told about the drawer's controls, read through
// Qt's accessibility interface.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>

#include "dialog_driver.h"
#include "qt_dialog_driver.h"
#include "test_dialogs.h"
#include "fermeda_resources.h"
#include "resource_ids.h"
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
    // The IDs double as the widgets' object names, with -1 for the label. Box 1003 must report the
    // same text as that label, while 1001, 1004 and 1008 have names that describe their content.
    const Row rows[] = {
        {"press-button", 1000, QAccessible::Button, "PRESS"},
        {"select-button", 1002, QAccessible::Button, "Select Word File"},
        {"max-number-box-by-its-label", 1003, QAccessible::EditableText, "Max Number"},
        {"label", -1, QAccessible::StaticText, "Max Number"},
        {"text-box-by-what-it-holds", 1001, QAccessible::EditableText, "Drawn words"},
        {"result-box-by-what-it-holds", 1004, QAccessible::EditableText, "Result"},
        {"spare-box-by-what-it-holds", 1008, QAccessible::EditableText, "Spare, always empty"},
    };
    UsingResources resources(&tolvaruna_resources);
    DrawerTemplateDialog dlg;
    // The script is queued first because DoModal blocks; it runs while the dialog is open and ends
    // with Escape, which lets DoModal return.
    on_next_modal([&](ModalWindow& w) {
        QWidget* window = widget_of(w);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // Searching direct children leaves out the parts Qt builds inside a control, such as a
            // text box's viewport.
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
    // Zero shows that the script was taken up, so the checks inside it were not skipped.
    EXPECT_EQ(pending_scripts(), 0);
}

TEST(Accessibility, EveryControlThatTakesTheFocusHasAName)
{
    struct Row {
        const char* name;
        const ResourceTable* resources;
        int dialog;
    };
    const Row rows[] = {
        {"drawer", &tolvaruna_resources, 102},
        {"excerpt-dialog", &fermeda_resources, 102},
        {"about-box", &tolvaruna_resources, IDD_ABOUTBOX},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UsingResources resources(row.resources);
        // A plain CDialog runs the template without the program's own dialog class, so the names
        // must not depend on that class.
        CDialog dlg(UINT(row.dialog));
        // Counted because the loop would also pass with no focusable control at all, having
        // checked no name.
        int focusable = 0;
        on_next_modal([&](ModalWindow& w) {
            for (QWidget* widget : widget_of(w)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
                ASSERT_NE(accessible, nullptr);
                // Controls that take no focus, such as labels, are not required to have a name
                // here.
                if (!accessible->state().focusable)
                    continue;
                ++focusable;
                // The object name is the control's ID, so the message tells which one failed.
                EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
                    << "control " << widget->objectName().toStdString() << " has no name";
            }
            w.key(Key::Escape);
        });
        dlg.DoModal();
        EXPECT_GT(focusable, 0);
        EXPECT_EQ(pending_scripts(), 0);
    }
}
