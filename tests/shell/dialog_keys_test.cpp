// Keys, focus and closing of dialogs built from templates.
#include <gtest/gtest.h>

#include "dialog_driver.h"
#include "test_dialogs.h"
#include "tolvaruna_resources.h"

using namespace dialog_driver;

TEST(DialogKeys, FocusStartsOnFirstTabStopAndTabFollowsTemplateOrder)
{
    UsingResources resources(&tolvaruna_resources);
    DrawerTemplateDialog dlg;
    on_next_modal([](ModalWindow& w) {
        EXPECT_EQ(w.caption(), "Tolvaruna");
        EXPECT_EQ(w.focused_id(), IDC_PRESS);
        EXPECT_EQ(w.text(IDC_MAX_NUMBER), "100109");
        EXPECT_EQ(w.text(IDC_RESULT), "1");
        EXPECT_EQ(w.text(IDC_TEXT), "");
        EXPECT_EQ(w.text(IDC_SPARE), "");
        // The text box passes Tab on; the read-only boxes are tab stops too.
        for (int expected : {IDC_TEXT, IDC_SELECT_WORD_FILE, IDC_MAX_NUMBER, IDC_RESULT, IDC_SPARE, IDC_PRESS}) {
            w.key(Key::Tab);
            EXPECT_EQ(w.focused_id(), expected);
        }
        // Six tabs have come full circle to PRESS, so going backward wraps round to the last tab
        // stop.
        w.key(Key::BackTab);
        EXPECT_EQ(w.focused_id(), IDC_SPARE);
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(pending_scripts(), 0);
}

TEST(DialogKeys, ClosingAndClickingByKeysAndTheCloseBox)
{
    struct Row {
        const char* name;
        std::function<void(ModalWindow&)> act;
        INT_PTR result;
        int presses;
        int max_number;
    };
    // Only the row that ends with IDOK changes m_maxNumber; the others cancel, and cancelling
    // makes no exchange. Its Enter is pressed in the number box, so it clicks no button, and the
    // dialog ends with IDOK although its template has no OK button.
    const Row rows[] = {
        {"escape-cancels", [](ModalWindow& w) { w.key(Key::Escape); }, IDCANCEL, 0, 100109},
        {"close-box-cancels", [](ModalWindow& w) { w.close_box(); }, IDCANCEL, 0, 100109},
        {"system-menu-close-cancels", [](ModalWindow& w) { w.choose_system_menu("Close"); }, IDCANCEL, 0, 100109},
        {"enter-in-number-box-is-ok-without-ok-button",
         [](ModalWindow& w) {
             w.type_text(IDC_MAX_NUMBER, "20");
             w.key(Key::Enter);
         },
         IDOK, 0, 20},
        {"enter-on-focused-button-clicks-it",
         [](ModalWindow& w) {
             // The focus starts on PRESS, so Enter clicks it and the dialog stays open. Escape is
             // then needed to end the run.
             w.key(Key::Enter);
             w.key(Key::Escape);
         },
         IDCANCEL, 1, 100109},
        {"space-on-focused-button-clicks-it",
         [](ModalWindow& w) {
             w.key(Key::Space);
             w.key(Key::Space);
             w.key(Key::Escape);
         },
         IDCANCEL, 2, 100109},
        {"mouse-click-on-button",
         [](ModalWindow& w) {
             w.click(IDC_PRESS);
             w.key(Key::Escape);
         },
         IDCANCEL, 1, 100109},
    };
    UsingResources resources(&tolvaruna_resources);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DrawerTemplateDialog dlg;
        on_next_modal(row.act);
        EXPECT_EQ(dlg.DoModal(), row.result);
        EXPECT_EQ(dlg.presses, row.presses);
        EXPECT_EQ(dlg.m_maxNumber, row.max_number);
        // Reading the count also empties the queue, so a script left over from one row cannot run
        // in the next row's dialog.
        EXPECT_EQ(pending_scripts(), 0);
    }
}

TEST(DialogKeys, EnterInWantReturnBoxStartsALine)
{
    UsingResources resources(&tolvaruna_resources);
    DrawerTemplateDialog dlg;
    on_next_modal([&](ModalWindow& w) {
        // The "\n" is sent as Enter. This box keeps it as a line break instead of letting it act
        // as OK, which is why the dialog must still be open.
        w.type_text(IDC_TEXT, "ab\ncd");
        EXPECT_TRUE(w.is_open());
        EXPECT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(dlg.m_text, "ab\r\ncd");
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(pending_scripts(), 0);
}

namespace {

// Counts the clicks on button 12 that arrive through the message map, whether they come from the
// mouse or from Enter in another control.
class DefaultButtonDialog : public CDialog {
public:
    DefaultButtonDialog() : CDialog(200) {}
    int go_clicks = 0;

protected:
    afx_msg void OnGo() { ++go_clicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DefaultButtonDialog, CDialog)
    ON_BN_CLICKED(12, &DefaultButtonDialog::OnGo)  // void OnGo()
END_MESSAGE_MAP()

}  // namespace

TEST(DialogKeys, EnterOutsideWantReturnBoxesGoesToTheDefaultButton)
{
    UsingResources resources(&test_resources);
    DefaultButtonDialog dlg;
    on_next_modal([&](ModalWindow& w) {
        EXPECT_EQ(w.focused_id(), 10);
        EXPECT_EQ(w.text(12), "Go");  // the label alone, however the default button is marked
        w.type_text(10, "x");
        w.key(Key::Enter);  // no ES_WANTRETURN: no line break
        EXPECT_EQ(w.text(10), "x");
        w.type_text(11, "y");
        w.key(Key::Enter);
        // One click from the Enter in box 10 and one from the Enter in box 11; the focus was in a
        // box both times, not on the button.
        EXPECT_EQ(dlg.go_clicks, 2);
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(pending_scripts(), 0);
}

TEST(DialogKeys, EndDialogDuringInitialisationNeverShowsTheWindow)
{
    class EndsAtOnce : public CDialog {
    public:
        EndsAtOnce() : CDialog(201) {}
        BOOL OnInitDialog() override
        {
            CDialog::OnInitDialog();
            // 7 differs from IDOK, IDCANCEL and the -1 of a failed run, so DoModal can only have
            // it from this call.
            EndDialog(7);
            return TRUE;
        }
    };
    UsingResources resources(&test_resources);
    EndsAtOnce dlg;
    EXPECT_EQ(dlg.DoModal(), 7);
}

TEST(DialogKeys, MissingTemplateFailsTheModalRun)
{
    UsingResources resources(&test_resources);
    // Constructing the dialog with an unknown number is no error; the failure appears as the
    // result of DoModal.
    CDialog dlg(999);
    EXPECT_EQ(dlg.DoModal(), -1);
}

TEST(DialogKeys, ArrowsOnAButtonMoveWithinItsGroup)
{
    UsingResources resources(&tolvaruna_resources);
    DrawerTemplateDialog dlg;
    on_next_modal([](ModalWindow& w) {
        // PRESS opens the first group (controls 1 to 5); the label starts the next.
        w.key(Key::Down);
        EXPECT_EQ(w.focused_id(), IDC_TEXT);
        // The arrows are tested on buttons, so Tab first leaves the text box for the next button,
        // Select Word File. Down from there reaches Max Number.
        w.key(Key::Tab);
        w.key(Key::Down);
        EXPECT_EQ(w.focused_id(), IDC_MAX_NUMBER);
        w.key(Key::Tab);  // Result
        w.key(Key::Tab);  // box 1008
        w.key(Key::Tab);  // PRESS again
        // Up from control 1 of the group goes to control 5, Result. Box 1008 is the last tab stop,
        // but it belongs to the next group, so the arrow does not reach it as BackTab would.
        w.key(Key::Up);
        EXPECT_EQ(w.focused_id(), IDC_RESULT);  // wraps inside the group
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(DialogKeys, StylesOfStaticsAndBoxes)
{
    UsingResources resources(&test_resources);
    CDialog dlg(202);
    on_next_modal([](ModalWindow& w) {
        EXPECT_EQ(w.focused_id(), 21);
        w.alt_key('n');  // the label's mnemonic
        EXPECT_EQ(w.focused_id(), 20);
        // Read-only blocks the change but not the focus: typing focuses box 22 first, and the
        // focus is still there when it is checked below.
        w.type_text(22, "typed");
        EXPECT_EQ(w.text(22), "");  // ES_READONLY
        EXPECT_FALSE(w.is_visible(23));  // no WS_VISIBLE
        EXPECT_EQ(w.text(24), "Fish & Chips");  // no control to jump to: marks removed
        EXPECT_EQ(w.text(25), "Salt & Vinegar");
        EXPECT_EQ(w.text(21), "Go");
        EXPECT_EQ(w.focused_id(), 22);
        // In tab order the hidden box 23 would come after 22, so this step shows that a control
        // without WS_VISIBLE is no tab stop and the focus wraps to 21.
        w.key(Key::Tab);
        EXPECT_EQ(w.focused_id(), 21);  // the hidden box is skipped
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(pending_scripts(), 0);
}
