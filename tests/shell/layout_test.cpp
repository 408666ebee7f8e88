// What the templates' fonts and sizes become on screen.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QWidget>

#include "dialog_driver.h"
#include "fermeda_resources.h"
#include "test_dialogs.h"
#include "tolvaruna_resources.h"

using namespace dialog_driver;

// Opens each dialog for real and measures it from inside its script, since font and layout are
// checked on the live window.
TEST(Layout, TemplateFontsMapToDebianFamiliesAndTheWindowIsFixed)
{
    struct Row {
        const char* name;
        const ResourceTable* resources;
        UINT dialog;
        const char* family;
        bool fixed_pitch;
        int point_size;
    };
    const Row rows[] = {
        {"excerpt-dialog-courier-new", &fermeda_resources, 102, "Liberation Mono", true, 10},
        {"drawer-dialog-courier-new", &tolvaruna_resources, 102, "Liberation Mono", true, 16},
        {"about-box-ms-sans-serif", &tolvaruna_resources, IDD_ABOUTBOX, "Liberation Sans", false, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both tables have a dialog 102, so the table has to be chosen before the dialog is built
        // and run.
        UsingResources resources(row.resources);
        CDialog dlg(row.dialog);
        on_next_modal([&](ModalWindow& w) {
            // QFontInfo tells which font is really used, not the one asked for, so the Liberation
            // fonts must be installed.
            const QFontInfo font(w.widget()->font());
            EXPECT_EQ(font.family().toStdString(), row.family);
            EXPECT_EQ(font.fixedPitch(), row.fixed_pitch);
            EXPECT_EQ(font.pointSize(), row.point_size);
            // Equal minimum and maximum sizes keep the user from resizing the window.
            EXPECT_EQ(w.widget()->minimumSize(), w.widget()->maximumSize());
            // Every control lies inside the client area, as in the template.
            for (const QWidget* child : w.widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                EXPECT_TRUE(w.widget()->rect().contains(child->geometry())) << child->metaObject()->className();
            // Ends DoModal, and gives the IDCANCEL expected below.
            w.key(Key::Escape);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(pending_scripts(), 0);
    }
}
