// The framework's side of an open dialog, against a renderer of the test's
// own that records what it is told and plays the user's raw input: no
// window, no toolkit.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "framework.h"
#include "renderer.h"
#include "shown_text.h"

namespace {

// Keeps what the framework tells the window in plain fields, and lets the script call events the
// way a toolkit would. Controls are numbered by their place in the template, from 0, not by their
// dialog IDs.
class RecordingPeer final : public WindowPeer {
public:
    explicit RecordingPeer(WindowEvents& events) : events(events) {}

    int run_modal() override
    {
        // There is no event loop: the script is the whole modal run, which is over when it
        // returns. A dialog ended before its modal run skips the script. Without a call of end the
        // result stays 0.
        if (!ended && script)
            script(*this);
        return result;
    }
    void end(int value) override
    {
        ended = true;
        result = value;
    }
    void set_text(int control, const std::string& text, int) override { shown[control] = text; }
    // at() throws for a box in which the test has typed nothing, so asking for the text of an
    // unedited box fails the test instead of yielding an empty string.
    std::string edited_text(int control) const override { return typed.at(control); }
    void focus(int control, FocusCause cause) override
    {
        focused = control;
        focus_cause = cause;
    }
    std::optional<UINT> run_system_menu(const std::vector<MenuEntry>& entries,
                                        std::optional<std::pair<int, int>>) override
    {
        std::vector<std::string> texts;
        for (const MenuEntry& entry : entries)
            texts.push_back(entry.separator ? "-" : entry.text);
        menus.push_back(texts);
        // Empty until a test sets it, which stands for a menu closed without a choice.
        return menu_choice;
    }
    void set_icons(HICON, HICON) override {}
    bool is_minimized() const override { return false; }
    void minimize() override {}
    std::pair<int, int> client_size() const override { return {0, 0}; }
    PaintSurface* paint_surface() override { return nullptr; }

    WindowEvents& events;
    std::function<void(RecordingPeer&)> script;
    std::map<int, std::string> shown;
    std::map<int, std::string> typed;
    int focused = -1;
    FocusCause focus_cause = FocusCause::Program;
    std::vector<std::vector<std::string>> menus;
    std::optional<UINT> menu_choice;
    bool ended = false;
    int result = 0;
};

class RecordingRenderer final : public Renderer {
public:
    std::unique_ptr<WindowPeer> create_dialog(const DialogTemplate&, const std::vector<ControlFace>&, HINSTANCE,
                                              WindowEvents& events, WindowPeer*) override
    {
        // The script is copied and next_script stays set, so a second dialog on this renderer
        // would run it too.
        auto peer = std::make_unique<RecordingPeer>(events);
        peer->script = next_script;
        return peer;
    }
    void message_box(const char*, const char*, WindowPeer*) override {}
    std::optional<std::string> open_file(const OpenFileRequest&, WindowPeer*) override { return std::nullopt; }
    std::unique_ptr<ProgressPeer> open_progress(const char*, const ProgressLines&) override
    {
        ADD_FAILURE() << "a dialog opened a progress window";
        return nullptr;
    }

    std::function<void(RecordingPeer&)> next_script;
};

constexpr DWORD child = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// The order matters: the tests address IDs 10, 11 and 12 as controls 0, 1 and 2. ES_WANTRETURN
// makes the first box keep Enter for itself, while in the second Enter goes to the default button.
constexpr ControlTemplate controls[] = {
    {"edit", 10, nullptr, 0, 0, 0, 100, 50, child | WS_BORDER | ES_MULTILINE | ES_WANTRETURN, 0},
    {"edit", 11, nullptr, 0, 0, 60, 100, 14, child | WS_BORDER, 0},
    {"button", 12, "&Go", 0, 0, 80, 50, 14, child | BS_DEFPUSHBUTTON, 0},
};
constexpr DWORD with_menu = WS_POPUP | WS_CAPTION | WS_SYSMENU;
// Apart from ID and caption the two differ in WS_SYSMENU, so 301 is the dialog without a system
// menu.
constexpr DialogTemplate dialogs[] = {
    {300, true, 0x0409, with_menu, 0, 0, 0, 120, 100, "Menu", "Courier New", 10, 0, false, 1, controls},
    {301, true, 0x0409, WS_POPUP | WS_CAPTION, 0, 0, 0, 120, 100, "Plain", "Courier New", 10, 0, false, 1, controls},
};
const ResourceTable resources{dialogs, {}, {}, nullptr, nullptr, nullptr, nullptr, false, {}};

class TextDialog : public CDialog {
public:
    explicit TextDialog(UINT id = 300) : CDialog(id) {}
    CString m_text;
    int clicks = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 10, m_text); }
    afx_msg void OnGo() { ++clicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TextDialog, CDialog)
    ON_BN_CLICKED(12, &TextDialog::OnGo)  // void OnGo()
END_MESSAGE_MAP()

KeyPress press(KeyPress::Name name, char32_t character = 0, bool alt = false)
{
    KeyPress key;
    key.name = name;
    key.character = character;
    key.alt = alt;
    return key;
}

// Runs the dialog on a recording renderer with the script as its modal run.
INT_PTR run(TextDialog& dlg, std::function<void(RecordingPeer&)> script)
{
    auto owned = std::make_unique<RecordingRenderer>();
    owned->next_script = std::move(script);
    RendererSession session(std::move(owned));
    AfxSetResourceHandle(&resources);
    const INT_PTR result = dlg.DoModal();
    AfxSetResourceHandle(nullptr);
    return result;
}

}  // namespace

TEST(OpenDialog, ABoxKeepsTheBytesLastSetUntilTheUserEditsIt)
{
    TextDialog dlg;
    // The literal is split because b is a hex digit: "\xFFb" would be read as one escape. The CRLF
    // and the control character test that the bytes survive a box that shows them differently.
    const std::string bytes = "a\xFF" "b\r\n\x1B";
    dlg.m_text = CString(bytes.data(), int(bytes.size()));
    EXPECT_EQ(run(dlg,
                  [&](RecordingPeer& peer) {
                      EXPECT_EQ(peer.shown[0], shown_text(bytes.data(), int(bytes.size()), true));
                      // Nothing is typed yet, so the bytes must come from what was set; reading
                      // the box would throw in edited_text.
                      EXPECT_TRUE(dlg.UpdateData(TRUE));
                      EXPECT_EQ(std::string(dlg.m_text.GetString(), std::size_t(dlg.m_text.GetLength())), bytes);

                      peer.typed[0] = "x\ny";
                      // From here the box's own text counts; its line end \n comes back as \r\n.
                      peer.events.text_edited(0);
                      EXPECT_TRUE(dlg.UpdateData(TRUE));
                      EXPECT_EQ(dlg.m_text, "x\r\ny");
                      // typed[0] still holds "x\ny", so getting the set bytes back shows that the
                      // box is no longer read.
                      peer.events.text_restored(0);
                      EXPECT_TRUE(dlg.UpdateData(TRUE));
                      EXPECT_EQ(std::string(dlg.m_text.GetString(), std::size_t(dlg.m_text.GetLength())), bytes);

                      // Set again: the set bytes count, not the box's last edit.
                      dlg.m_text = "z\r\n";
                      dlg.UpdateData(FALSE);
                      EXPECT_EQ(peer.shown[0], "z\n");
                      // Overwritten so that the next check passes only if UpdateData really writes
                      // the member.
                      dlg.m_text = "stale";
                      EXPECT_TRUE(dlg.UpdateData(TRUE));
                      EXPECT_EQ(dlg.m_text, "z\r\n");
                      dlg.EndDialog(IDCANCEL);
                  }),
              IDCANCEL);
}

TEST(OpenDialog, RawInputBecomesTheDialogsMessages)
{
    struct Row {
        const char* name;
        std::function<bool(WindowEvents&)> act;
        bool taken;
        int clicks;
        int focused;
        bool ended;
    };
    // The second argument of key_pressed is the index of the focused control. Enter in control 1
    // clicks the default button, and Alt+G matches the caption "&Go". clicked takes index 2, not
    // ID 12. A result of false leaves the key to the box itself, as with a plain letter.
    const Row rows[] = {
        {"enter-in-line-box-clicks-the-default-button",
         [](WindowEvents& e) { return e.key_pressed(press(KeyPress::Name::Enter), 1); }, true, 1, 0, false},
        {"enter-in-want-return-box-is-the-boxs",
         [](WindowEvents& e) { return e.key_pressed(press(KeyPress::Name::Enter), 0); }, false, 0, 0, false},
        {"mnemonic-clicks-the-button",
         [](WindowEvents& e) { return e.key_pressed(press(KeyPress::Name::Other, 'g', true), 0); }, true, 1, 0, false},
        {"mouse-click-on-the-button", [](WindowEvents& e) { e.clicked(2); return true; }, true, 1, 0, false},
        {"tab-moves-the-focus", [](WindowEvents& e) { return e.key_pressed(press(KeyPress::Name::Tab), 0); }, true, 0,
         1, false},
        {"letter-is-typed", [](WindowEvents& e) { return e.key_pressed(press(KeyPress::Name::Other, 'a'), 0); },
         false, 0, 0, false},
        {"escape-cancels", [](WindowEvents& e) { return e.key_pressed(press(KeyPress::Name::Escape), 0); }, true, 0,
         0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TextDialog dlg;
        bool taken = false;
        // -1 fits no row, so a script that did not run fails the check below. The values are
        // copied out because run does not hand out the peer.
        int focused = -1;
        bool ended = false;
        run(dlg, [&](RecordingPeer& peer) {
            EXPECT_EQ(peer.focused, 0);  // the first tab stop
            taken = row.act(peer.events);
            focused = peer.focused;
            ended = peer.ended;
        });
        EXPECT_EQ(taken, row.taken);
        EXPECT_EQ(dlg.clicks, row.clicks);
        EXPECT_EQ(focused, row.focused);
        EXPECT_EQ(ended, row.ended);
    }
}

TEST(OpenDialog, SystemMenuShowsStandardThenAppendedEntriesAndSendsTheChoice)
{
    TextDialog dlg;
    EXPECT_EQ(run(dlg,
                  [&](RecordingPeer& peer) {
                      CMenu* menu = dlg.GetSystemMenu(FALSE);
                      // ASSERT_NE leaves the script, not the test; the modal run then returns 0
                      // and the IDCANCEL check outside fails too.
                      ASSERT_NE(menu, nullptr);
                      menu->AppendMenu(MF_SEPARATOR);
                      menu->AppendMenu(MF_STRING, 0x0010, "&About");
                      EXPECT_EQ(dlg.GetSystemMenu(TRUE), nullptr);  // no revert: the entries stay
                      // menu_choice is still empty, so this shows the menu and sends nothing.
                      // Alt+Space below shows it again with SC_CLOSE chosen, which makes two equal
                      // lists in menus.
                      peer.events.context_click(5, 5);
                      peer.menu_choice = SC_CLOSE;
                      EXPECT_TRUE(peer.events.key_pressed(press(KeyPress::Name::Space, 0, true), 0));
                      const std::vector<std::string> entries{"Minimize", "Close", "-", "&About"};
                      EXPECT_EQ(peer.menus, (std::vector<std::vector<std::string>>{entries, entries}));
                      EXPECT_TRUE(peer.ended);  // Close cancels through the dialog's map
                  }),
              IDCANCEL);

    TextDialog plain(301);  // no WS_SYSMENU
    run(plain, [&](RecordingPeer& peer) {
        EXPECT_EQ(plain.GetSystemMenu(FALSE), nullptr);
        // Without a system menu Alt+Space is not taken, and the right click adds no list to menus.
        EXPECT_FALSE(peer.events.key_pressed(press(KeyPress::Name::Space, 0, true), 0));
        peer.events.context_click(5, 5);
        EXPECT_TRUE(peer.menus.empty());
        plain.EndDialog(IDOK);
    });
}
