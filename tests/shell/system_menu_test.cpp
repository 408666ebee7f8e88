// The system menu with its About entry and the window icons. How they look
// on Qt is in qt_window_test.cpp.
#include <gtest/gtest.h>

#include "dialog_driver.h"
#include "test_dialogs.h"
#include "tolvaruna_resources.h"

using namespace dialog_driver;

namespace {

using Strings = std::vector<std::string>;

// Answers the About box the way the row says and checks it is the About box.
std::function<void(ModalWindow&)> about_box_closed_by(std::function<void(ModalWindow&)> close, const char* caption)
{
    // Both values are captured by copy because the returned function runs only later, when the
    // About box opens, long after this call has returned.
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
    // The script has to be queued before DoModal, which returns only once the dialog has closed,
    // so the queued function is what drives it.
    on_next_modal([](ModalWindow& w) {
        EXPECT_EQ(w.system_menu_entries(), (Strings{"Minimize", "Close", "-", "&About Tolvaruna..."}));
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // A script that never ran would skip its own checks silently; a count of zero shows that it
    // was used.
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
            w.type_text(IDC_MAX_NUMBER, "20");
            // Queued from inside the outer script, just before the menu choice that opens the
            // About box. The zero count after the choice shows that the box has already come and
            // gone by then, and that the running outer script no longer counts as pending.
            on_next_modal(about_box_closed_by(row.close, "About Tolvaruna"));
            w.choose_system_menu("&About Tolvaruna...");
            EXPECT_EQ(pending_scripts(), 0);
            EXPECT_TRUE(w.is_open());
            EXPECT_EQ(w.text(IDC_MAX_NUMBER), "20");
            // The edit box shows 20 while the field keeps its initial 100109, so going through the
            // About box has not copied the controls into the members.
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
    // The low four bits of a system command do not take part in the choice: 0x0011 and 0x001F both
    // reduce to 0x0010, while 0x0020 stays a different command. The same holds for SC_CLOSE with
    // 0x0002 added.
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
            // Queued only for rows that open the box, since a script nobody takes would leave the
            // pending count at one.
            if (row.opens_about)
                on_next_modal(about_box_closed_by([](ModalWindow& about) { about.key(Key::Escape); }, "About Tolvaruna"));
            dlg.SendMessage(WM_SYSCOMMAND, row.command, 0);
            EXPECT_EQ(pending_scripts(), 0);  // the About box opened and closed, or none was expected
            // A closing command has already ended the dialog here, so Escape is sent only to one
            // still open; either way DoModal gives IDCANCEL.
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
        // With no menu entry to choose, the command is sent straight to the dialog. The caption
        // "About Test" comes from template 100 of the test table.
        dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        EXPECT_EQ(pending_scripts(), 0);
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(WindowIcons, DragIconIsTheAppIconAndSetIconReturnsTheOneReplaced)
{
    UsingResources resources(&tolvaruna_resources);
    DrawerTemplateDialog dlg;
    const HICON app_icon = tolvaruna_resources.find_icon(IDR_MAINFRAME);
    // Stops the test on a missing icon, as the comparisons below could otherwise succeed with null
    // on both sides.
    ASSERT_NE(app_icon, nullptr);
    EXPECT_EQ(dlg.icon(), app_icon);
    on_next_modal([&](ModalWindow& w) {
        EXPECT_EQ(dlg.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(app_icon));
        // SetIcon hands back the icon it replaces.
        EXPECT_EQ(dlg.SetIcon(nullptr, TRUE), app_icon);
        // The call before left no icon set, so null comes back here, and the application icon is
        // in place again.
        EXPECT_EQ(dlg.SetIcon(app_icon, TRUE), nullptr);
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}
