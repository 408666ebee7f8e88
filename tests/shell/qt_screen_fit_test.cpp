// Dialogs on a screen of 1024 x 600 (offscreen, with window frames): one
// larger than the screen is drawn at a smaller font until it fits with its
// frame, its controls in the same proportions; ones that fit keep their
// template's font.
#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "dialog_driver.h"
#include "fermeda_resources.h"
#include "qt_dialog_driver.h"
#include "test_dialogs.h"
#include "tolvaruna_resources.h"

using namespace dialog_driver;

TEST(ScreenFit, DialogsFitTheScreenWithTheirFrameAndNeverGrow)
{
    struct Row {
        const char* name;
        const ResourceTable* resources;
        UINT dialog;
        int template_points;
        bool shrunk;
    };
    const Row rows[] = {
        {"drawer-larger-than-the-screen", &tolvaruna_resources, 102, 16, true},
        {"excerpt-dialog-fits", &fermeda_resources, 102, 10, false},
        {"about-box-fits", &tolvaruna_resources, IDD_ABOUTBOX, 8, false},
    };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(1024, 600)) << "the test's offscreen screen";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UsingResources resources(row.resources);
        CDialog dlg(row.dialog);
        on_next_modal([&](ModalWindow& w) {
            QWidget* window = widget_of(w);
            const QFont font = window->font();  // as asked for, not as rounded to pixels
            if (row.shrunk) {
                EXPECT_LT(font.pointSizeF(), row.template_points);
                EXPECT_GT(font.pointSizeF(), row.template_points / 2.0);
            } else {
                EXPECT_EQ(font.pointSizeF(), row.template_points);
            }
            const QSize framed = window->frameGeometry().size();
            EXPECT_GT(framed.height(), window->height()) << "the offscreen screen's windows have frames";
            EXPECT_LE(framed.width(), area.width());
            EXPECT_LE(framed.height(), area.height());
            // The layout is the template's at the smaller font: the controls
            // stay inside the client area.
            EXPECT_TRUE(window->rect().contains(window->childrenRect()));
            w.key(Key::Escape);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(pending_scripts(), 0);
    }
}
