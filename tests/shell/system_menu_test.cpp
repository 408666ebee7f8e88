// The system menu with its About entry, the window icons and the icon drawn
// while minimized.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QWidget>

#include "dialog_driver.h"
#include "icon_placement.h"
#include "test_dialogs.h"
#include "tolvaruna_resources.h"

using namespace dialog_driver;

namespace {

using Strings = std::vector<std::string>;

// Answers the About box the way the row says and checks it is the About box.
std::function<void(ModalWindow&)> about_box_closed_by(std::function<void(ModalWindow&)> close, const char* caption)
{
    return [close, caption](ModalWindow& about) {
        EXPECT_EQ(about.caption(), caption);
        close(about);
    };
}

}  // namespace

TEST(SystemMenu, StandardEntriesThenSeparatorAndAbout)
{
    UsingResources resources(&tolvaruna_resources);
    DrawerTemplateDialog dlg;
    on_next_modal([](ModalWindow& w) {
        EXPECT_EQ(w.system_menu_entries(), (Strings{"Minimize", "Close", "-", "&About Tolvaruna..."}));
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(pending_scripts(), 0);
}

TEST(SystemMenu, AboutBoxClosesEveryWayBackToAnUnchangedDialog)
{
    struct Row {
        const char* name;
        std::function<void(ModalWindow&)> close;
    };
    const Row rows[] = {
        {"ok-button", [](ModalWindow& about) { about.click(IDOK); }},
        {"enter", [](ModalWindow& about) { about.key(Key::Enter); }},
        {"escape", [](ModalWindow& about) { about.key(Key::Escape); }},
        {"close-box", [](ModalWindow& about) { about.close_box(); }},
    };
    UsingResources resources(&tolvaruna_resources);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DrawerTemplateDialog dlg;
        on_next_modal([&](ModalWindow& w) {
            // WS_EX_APPWINDOW: the main dialog is a window of its own; the
            // About box is kept over it.
            EXPECT_EQ(w.widget()->parentWidget(), nullptr);
            w.type_text(IDC_MAX_NUMBER, "20");
            QWidget* main_window = w.widget();
            on_next_modal([&](ModalWindow& about) {
                EXPECT_EQ(about.widget()->parentWidget(), main_window);
                about_box_closed_by(row.close, "About Tolvaruna")(about);
            });
            w.choose_system_menu("&About Tolvaruna...");
            EXPECT_EQ(pending_scripts(), 0);
            EXPECT_TRUE(w.is_open());
            EXPECT_EQ(w.text(IDC_MAX_NUMBER), "20");
            EXPECT_EQ(dlg.m_maxNumber, 100109);
            w.key(Key::Escape);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(pending_scripts(), 0);
    }
}

TEST(SystemMenu, CommandsSixteenToThirtyOneOpenAboutOthersGoToTheBase)
{
    struct Row {
        const char* name;
        UINT command;
        bool opens_about;
        bool closes;
    };
    const Row rows[] = {
        {"about-command", 0x0010, true, false},
        {"low-bits-ignored", 0x0011, true, false},
        {"last-of-the-range", 0x001F, true, false},
        {"next-range-is-not-about", 0x0020, false, false},
        {"close-cancels-the-dialog", SC_CLOSE, false, true},
        {"close-with-system-low-bits", SC_CLOSE | 0x0002, false, true},
    };
    UsingResources resources(&tolvaruna_resources);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DrawerTemplateDialog dlg;
        on_next_modal([&](ModalWindow& w) {
            if (row.opens_about)
                on_next_modal(about_box_closed_by([](ModalWindow& about) { about.key(Key::Escape); }, "About Tolvaruna"));
            dlg.SendMessage(WM_SYSCOMMAND, row.command, 0);
            EXPECT_EQ(pending_scripts(), 0);  // the About box opened and closed, or none was expected
            EXPECT_EQ(w.is_open(), !row.closes);
            if (w.is_open())
                w.key(Key::Escape);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(pending_scripts(), 0);
    }
}

TEST(SystemMenu, NoAboutTextMeansNoEntryButTheCommandStillWorks)
{
    UsingResources resources(&test_resources);  // no string 101
    DrawerTemplateDialog dlg(201);
    on_next_modal([&](ModalWindow& w) {
        EXPECT_EQ(w.system_menu_entries(), (Strings{"Minimize", "Close"}));
        on_next_modal(about_box_closed_by([](ModalWindow& about) { about.click(IDOK); }, "About Test"));
        dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        EXPECT_EQ(pending_scripts(), 0);
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(WindowIcons, BothSizesSetAndDragIconIsTheAppIcon)
{
    UsingResources resources(&tolvaruna_resources);
    DrawerTemplateDialog dlg;
    const HICON app_icon = tolvaruna_resources.find_icon(IDR_MAINFRAME);
    ASSERT_NE(app_icon, nullptr);
    EXPECT_EQ(dlg.icon(), app_icon);
    on_next_modal([&](ModalWindow& w) {
        const QList<QSize> sizes = w.widget()->windowIcon().availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(32, 32)));
        EXPECT_TRUE(sizes.contains(QSize(16, 16)));
        EXPECT_EQ(dlg.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(app_icon));
        // SetIcon hands back the icon it replaces.
        EXPECT_EQ(dlg.SetIcon(nullptr, TRUE), app_icon);
        EXPECT_EQ(dlg.SetIcon(app_icon, TRUE), nullptr);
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
        QWidget* window = w.widget();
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
        QWidget* corner = w.widget()->childAt(w.widget()->width() - 4, 4);
        EXPECT_EQ(corner, nullptr);  // the top right corner is free
        EXPECT_EQ(w.right_click_menu_entries(w.widget()->width() - 4, 4),
                  (Strings{"Minimize", "Close", "-", "&About Tolvaruna..."}));
        // The "Max Number" label and the PRESS button are no free area.
        const QPoint label = w.widget()->findChild<QLabel*>()->geometry().center();
        EXPECT_EQ(w.right_click_menu_entries(label.x(), label.y()), Strings{});
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}
