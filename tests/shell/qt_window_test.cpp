// What only the Qt renderer shows: the templates' fonts and sizes on screen,
// window relations, icon sizes, pixels of the minimized icon and right
// clicks at pixel positions.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QWidget>

#include "dialog_driver.h"
#include "fermeda_resources.h"
#include "icon_placement.h"
#include "qt_dialog_driver.h"
#include "test_dialogs.h"
#include "tolvaruna_resources.h"

using namespace dialog_driver;

namespace {

using Strings = std::vector<std::string>;

}  // namespace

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
        UsingResources resources(row.resources);
        CDialog dlg(row.dialog);
        on_next_modal([&](ModalWindow& w) {
            QWidget* window = widget_of(w);
            const QFontInfo font(window->font());
            EXPECT_EQ(font.family().toStdString(), row.family);
            EXPECT_EQ(font.fixedPitch(), row.fixed_pitch);
            EXPECT_EQ(font.pointSize(), row.point_size);
            EXPECT_EQ(window->minimumSize(), window->maximumSize());
            // Every control lies inside the client area, as in the template.
            for (const QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                EXPECT_TRUE(window->rect().contains(child->geometry())) << child->metaObject()->className();
            w.key(Key::Escape);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(pending_scripts(), 0);
    }
}

TEST(SystemMenu, AboutBoxIsKeptOverTheMainDialogWhichIsAWindowOfItsOwn)
{
    UsingResources resources(&tolvaruna_resources);
    DrawerTemplateDialog dlg;
    on_next_modal([&](ModalWindow& w) {
        // WS_EX_APPWINDOW: the main dialog is a window of its own; the About
        // box is kept over it.
        QWidget* main_window = widget_of(w);
        EXPECT_EQ(main_window->parentWidget(), nullptr);
        on_next_modal([&](ModalWindow& about) {
            EXPECT_EQ(widget_of(about)->parentWidget(), main_window);
            about.key(Key::Escape);
        });
        w.choose_system_menu("&About Tolvaruna...");
        EXPECT_EQ(pending_scripts(), 0);
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(pending_scripts(), 0);
}

TEST(WindowIcons, BothSizesReachTheWindow)
{
    UsingResources resources(&tolvaruna_resources);
    DrawerTemplateDialog dlg;
    on_next_modal([&](ModalWindow& w) {
        const QList<QSize> sizes = widget_of(w)->windowIcon().availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(32, 32)));
        EXPECT_TRUE(sizes.contains(QSize(16, 16)));
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

namespace {

QImage rendering_of(QWidget* window)
{
    QImage image(window->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    window->render(&image);
    return image;
}

// The icon drawn over the window's background, as the paint should leave it.
QImage icon_over(const QImage& background)
{
    QImage expected = background;
    QPainter painter(&expected);
    painter.drawPixmap(0, 0, QPixmap(tolvaruna_resources.find_icon(IDR_MAINFRAME)->images[0].xpm));
    return expected;
}

}  // namespace

TEST(MinimizedIcon, DrawnCentredOnlyWhileMinimized)
{
    UsingResources resources(&test_resources);
    DrawerTemplateDialog dlg(201);  // no controls: the middle is background
    on_next_modal([&](ModalWindow& w) {
        QWidget* window = widget_of(w);
        const IconOrigin origin = centred_icon_origin(window->width(), window->height(), 32, 32);
        const QRect icon_area(origin.x, origin.y, 32, 32);

        EXPECT_FALSE(dlg.IsIconic());
        const QImage normal = rendering_of(window).copy(icon_area);
        EXPECT_EQ(normal.pixel(16, 16), normal.pixel(0, 0));  // nothing drawn in the middle
        EXPECT_NE(normal, icon_over(normal));

        w.choose_system_menu("Minimize");
        EXPECT_TRUE(dlg.IsIconic());
        EXPECT_EQ(rendering_of(window).copy(icon_area), icon_over(normal));
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(pending_scripts(), 0);
}

TEST(SystemMenu, RightClickOpensItOnTheFreeAreaOnly)
{
    UsingResources resources(&tolvaruna_resources);
    DrawerTemplateDialog dlg;
    on_next_modal([](ModalWindow& w) {
        QWidget* window = widget_of(w);
        QWidget* corner = window->childAt(window->width() - 4, 4);
        EXPECT_EQ(corner, nullptr);  // the top right corner is free
        EXPECT_EQ(right_click_menu_entries(w, window->width() - 4, 4),
                  (Strings{"Minimize", "Close", "-", "&About Tolvaruna..."}));
        // The "Max Number" label and the PRESS button are no free area.
        const QPoint label = window->findChild<QLabel*>()->geometry().center();
        EXPECT_EQ(right_click_menu_entries(w, label.x(), label.y()), Strings{});
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(QtBoxes, UndoingEveryEditGivesBackTheBytesLastSet)
{
    UsingResources resources(&tolvaruna_resources);
    DrawerTemplateDialog dlg;
    const char bytes[] = "a\xFF" "b";
    dlg.m_text = bytes;
    on_next_modal([&](ModalWindow& w) {
        w.type_text(IDC_TEXT, "typed");
        EXPECT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(dlg.m_text, "typed");
        auto* box = widget_of(w)->findChild<QPlainTextEdit*>(QString::number(IDC_TEXT));
        ASSERT_NE(box, nullptr);
        while (box->document()->isUndoAvailable())
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(dlg.m_text, bytes);  // not the U+FFFD the box shows
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(pending_scripts(), 0);
}

TEST(Focus, TheControlThatHasItAtOpeningShowsItsMarkWithoutAKey)
{
    UsingResources resources(&tolvaruna_resources);
    DrawerTemplateDialog dlg;
    on_next_modal([&](ModalWindow& w) {
        QWidget* window = widget_of(w);
        auto* press = window->findChild<QWidget*>(QStringLiteral("1000"), Qt::FindDirectChildrenOnly);
        ASSERT_NE(press, nullptr);
        ASSERT_TRUE(press->hasFocus());
        const QImage at_opening = press->grab().toImage();
        // The same button drawn as Qt draws a focus that no key has moved.
        window->setAttribute(Qt::WA_KeyboardFocusChange, false);
        const QImage unmarked = press->grab().toImage();
        EXPECT_NE(at_opening, unmarked) << "PRESS shows no focus mark at opening";
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(pending_scripts(), 0);
}

TEST(Layout, EverySymbolOfTheShownTextDrawsARealGlyph)
{
    // What the shown-text rules put in place of bytes a box cannot show as
    // they are: C0 controls and DEL as Control Pictures, invalid bytes as
    // the replacement character, and the marks around named characters and
    // at a cut line.
    std::u32string symbols;
    for (char32_t code = 0x2400; code <= 0x241F; ++code)
        symbols += code;
    symbols += U"\u2421\uFFFD\u2039\u203A\u2026";
    UsingResources resources(&fermeda_resources);
    CDialog dlg(102);
    on_next_modal([&](ModalWindow& w) {
        auto* box = widget_of(w)->findChild<QPlainTextEdit*>();
        ASSERT_NE(box, nullptr);
        for (const char32_t symbol : symbols) {
            const QString text = QString::fromUcs4(&symbol, 1);
            SCOPED_TRACE("U+" + QString::number(uint(symbol), 16).toUpper().toStdString());
            QTextLayout layout(text, box->font());
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            ASSERT_FALSE(runs.isEmpty());
            for (const QGlyphRun& run : runs) {
                // Glyph 0 is a font's missing-glyph box.
                for (const quint32 glyph : run.glyphIndexes())
                    EXPECT_NE(glyph, 0u) << "drawn as a missing glyph in " << run.rawFont().familyName().toStdString();
            }
        }
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(pending_scripts(), 0);
}
