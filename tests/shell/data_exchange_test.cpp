// Data exchange between a dialog's fields and its boxes.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "dialog_driver.h"
#include "large_allocations_fail.h"
#include "shown_text.h"
#include "test_dialogs.h"
#include "tolvaruna_resources.h"

using namespace dialog_driver;

namespace {

// Takes the length from the string instead of stopping at a NUL, so "a\0b" yields all three bytes.
std::string bytes_of(const CString& text)
{
    return std::string(text.GetString(), std::size_t(text.GetLength()));
}

// The counterpart of bytes_of: the length is passed along, so NUL bytes survive. It must fit an
// int.
CString cstring_of(const std::string& bytes)
{
    return CString(bytes.data(), int(bytes.size()));
}

}  // namespace

// The exchange goes through the text, Max Number and Result in that order. A refused box leaves
// its own field and the later ones alone, while the earlier ones have already been taken.
TEST(DataExchange, RefusedIntegerStopsTheExchangeThere)
{
    UsingResources resources(&tolvaruna_resources);
    DrawerTemplateDialog dlg;
    BOOL exchanged = TRUE;
    dlg.on_press = [&](DrawerTemplateDialog& d) { exchanged = d.UpdateData(TRUE); };
    on_next_modal([&](ModalWindow& w) {
        w.type_text(IDC_TEXT, "hello");
        w.type_text(IDC_MAX_NUMBER, "abc");
        dlg.m_result = 77;  // the box still shows 1: a later field
        // Queued from inside the running script, because the message opens while the click below
        // is still being handled. The click returns only after the message has been answered.
        on_next_modal([](ModalWindow& box) {
            EXPECT_EQ(box.caption(), "Shell Tests");
            EXPECT_EQ(box.message(), "Please enter an integer.");
            box.press_ok();
        });
        w.click(IDC_PRESS);
        EXPECT_FALSE(exchanged);
        EXPECT_EQ(dlg.m_text, "hello");      // taken before the refusal
        EXPECT_EQ(dlg.m_maxNumber, 100109);  // kept
        EXPECT_EQ(dlg.m_result, 77);         // not reached
        EXPECT_EQ(w.focused_id(), IDC_MAX_NUMBER);

        // OK closes only when the exchange succeeds.
        on_next_modal([](ModalWindow& box) { box.press_ok(); });
        w.key(Key::Enter);
        EXPECT_TRUE(w.is_open());
        // The blanks around the number are accepted, so this time Enter closes the dialog. The
        // full exchange then also reaches Result, whose box still shows 1, and replaces the 77.
        w.type_text(IDC_MAX_NUMBER, " -20 ");
        w.key(Key::Enter);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_maxNumber, -20);
    EXPECT_EQ(dlg.m_result, 1);
    EXPECT_EQ(pending_scripts(), 0);
}

// Each row goes from the field to the box and back. The box shows a readable form, yet the exact
// bytes must return; the field is emptied in between so that only the box can supply them.
TEST(DataExchange, BytesShowVisiblyAndComeBackUnchanged)
{
    struct Row {
        const char* name;
        std::string bytes;
        std::string shown;
    };
    // Each byte that is not valid UTF-8 shows as its own U+FFFD, so the two bytes left of a cut
    // three-byte sequence show as two. NUL and form feed show as their control pictures, and the
    // bidi override as its name in brackets, since the real character would reorder the text
    // around it.
    const Row rows[] = {
        {"crlf-lines", "one\r\ntwo\r\n", "one\ntwo\n"},
        {"lf-and-lone-cr-are-breaks-but-stay-bytes", "a\nb\rc", "a\nb\nc"},
        {"invalid-utf8", "x\xFF\xFEy", "x\uFFFD\uFFFDy"},
        {"cut-sequence-at-end", "path\xE2\x82", "path\uFFFD\uFFFD"},
        {"nul-inside", std::string("a\0b", 3), "a\u2400b"},
        {"form-feed", "page\fbreak", "page\u240Cbreak"},
        {"bidi-override", "abc\xE2\x80\xAE" "def", "abc\u2039RLO\u203A" "def"},
        {"valid-utf8", "\xC3\xBEorn", "\xC3\xBEorn"},
    };
    UsingResources resources(&tolvaruna_resources);
    DrawerTemplateDialog dlg;
    on_next_modal([&](ModalWindow& w) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            dlg.m_text = cstring_of(row.bytes);
            dlg.UpdateData(FALSE);
            EXPECT_EQ(w.text(IDC_TEXT), row.shown);
            dlg.m_text = "";
            EXPECT_TRUE(dlg.UpdateData(TRUE));
            EXPECT_EQ(bytes_of(dlg.m_text), row.bytes);
        }
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(pending_scripts(), 0);
}

TEST(DataExchange, TypedTextComesBackAsItsUtf8WithCrLfLines)
{
    struct Row {
        const char* name;
        int box;
        std::string typed;
        std::string text;  // m_text afterwards
        int max_number;
    };
    // Typed line breaks reach the field as CR LF. The last row types into the other box, so the
    // untouched text box must give back the byte FF itself and not the UTF-8 of the U+FFFD it
    // shows.
    const Row rows[] = {
        {"lines-join-by-crlf", IDC_TEXT, "ab\ncd\n\nef", "ab\r\ncd\r\n\r\nef", 100109},
        {"utf8-exactly", IDC_TEXT, "\xC3\xBE \xE2\x82\xAC \xD0\x96", "\xC3\xBE \xE2\x82\xAC \xD0\x96", 100109},
        {"typed-over-shown-bytes", IDC_TEXT, "new", "new", 100109},
        {"integer-with-blanks-and-sign", IDC_MAX_NUMBER, "  +42 ", "x\xFF", 42},
    };
    UsingResources resources(&tolvaruna_resources);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DrawerTemplateDialog dlg;
        dlg.m_text = "x\xFF";  // shown as "x\uFFFD", kept as its bytes while untouched
        on_next_modal([&](ModalWindow& w) {
            w.type_text(row.box, row.typed);
            EXPECT_TRUE(dlg.UpdateData(TRUE));
            w.key(Key::Escape);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(bytes_of(dlg.m_text), row.text);
        EXPECT_EQ(dlg.m_maxNumber, row.max_number);
        EXPECT_EQ(pending_scripts(), 0);
    }
}

TEST(DataExchange, ALineTooLongToLayOutShowsCutWhileTheFieldKeepsEveryByte)
{
    UsingResources resources(&tolvaruna_resources);
    DrawerTemplateDialog dlg;
    // One word of 8 MiB after a short line: far beyond what a box lays out.
    const std::string word(std::size_t(8) << 20, 'w');
    const std::string text = "first\r\n" + word;
    dlg.m_text = cstring_of(text);
    // Takes the text from the box, appends two bytes and shows it again. If the shortened display
    // ever leaked into the field, the text compared at the end would be short.
    dlg.on_press = [](DrawerTemplateDialog& d) {
        EXPECT_TRUE(d.UpdateData(TRUE));
        d.m_text += " x";
        d.UpdateData(FALSE);
    };
    on_next_modal([&](ModalWindow& w) {
        // The long line shows its first shown_line_limit characters, an ellipsis and a count of
        // the bytes left out. The word has 8388608 bytes; two presses add " x" twice to the same
        // line, so the count then grows by 4.
        const std::string cut = "first\n" + std::string(std::size_t(shown_line_limit), 'w') + "\u2026\u2039";
        EXPECT_EQ(w.text(IDC_TEXT), cut + std::to_string(word.size() - std::size_t(shown_line_limit)) +
                                        " more bytes\u203A");
        EXPECT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(bytes_of(dlg.m_text), text);
        w.click(IDC_PRESS);
        w.click(IDC_PRESS);
        EXPECT_EQ(w.text(IDC_TEXT), cut + std::to_string(word.size() + 4 - std::size_t(shown_line_limit)) +
                                        " more bytes\u203A");
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(bytes_of(dlg.m_text), text + " x x");
    EXPECT_EQ(pending_scripts(), 0);
}

namespace {

// A step that needs a string past INT_MAX bytes: refused before a byte is
// read, so no memory is needed to reach it.
void append_past_int_max(CString& text)
{
    // The text must not be empty on entry: with "kept" in it, the new length would be 4 +
    // 2147483647, more than an int holds. The literal has one character, so the call relies on the
    // refusal coming before any copying.
    text.Append("x", INT_MAX);
}

// A dialog whose initialisation runs out of memory after the base exchange.
class FailingInitDialog : public DrawerTemplateDialog {
protected:
    BOOL OnInitDialog() override
    {
        DrawerTemplateDialog::OnInitDialog();
        m_text = "before";
        // Does not return normally, so neither the next assignment nor the return is reached and
        // the field stays "before".
        append_past_int_max(m_text);
        m_text = "not reached";
        return TRUE;
    }
};

}  // namespace

TEST(DataExchange, MemoryRunningOutInAHandlerIsReportedAndTheDialogGoesOn)
{
    UsingResources resources(&tolvaruna_resources);
    DrawerTemplateDialog dlg;
    dlg.m_text = "kept";
    dlg.on_press = [](DrawerTemplateDialog& d) { append_past_int_max(d.m_text); };
    on_next_modal([&](ModalWindow& w) {
        on_next_modal([](ModalWindow& box) {
            EXPECT_EQ(box.message(), "Out of memory.");
            box.press_ok();
        });
        w.click(IDC_PRESS);
        EXPECT_TRUE(w.is_open());
        // The refused append must leave the old text whole, and the dialog must still take keys
        // afterwards.
        EXPECT_EQ(dlg.m_text, "kept");
        EXPECT_EQ(dlg.presses, 1);
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(pending_scripts(), 0);
}

TEST(DataExchange, MemoryRunningOutInInitialisationIsReportedAndTheDialogShown)
{
    UsingResources resources(&tolvaruna_resources);
    FailingInitDialog dlg;
    // Both scripts are queued beforehand in the order their windows open: the message comes during
    // initialisation, the dialog itself after it.
    on_next_modal([](ModalWindow& box) {
        EXPECT_EQ(box.message(), "Out of memory.");
        box.press_ok();
    });
    on_next_modal([&](ModalWindow& w) {
        EXPECT_EQ(dlg.m_text, "before");
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(pending_scripts(), 0);
}

TEST(DataExchange, TextBoxThatCannotBeCopiedIsReportedAndKeepsItsState)
{
    // Where allocations cannot be made to fail, the exchanges below would succeed and no message
    // would open.
    if (!large_allocations_can_fail)
        GTEST_SKIP() << "AddressSanitizer keeps its own malloc";
    // Short lines: the box lays a long one out slowly.
    std::string lines;
    while (lines.size() < (16u << 20))
        lines += "words words words words words words words words words words\r\n";
    const int big = int(lines.size());
    const CString large(lines.c_str());
    UsingResources resources(&tolvaruna_resources);
    DrawerTemplateDialog dlg;
    on_next_modal([&](ModalWindow& w) {
        struct Row {
            const char* name;
            BOOL save;
            std::size_t failing_from;
        };
        // failing_from is the size from which allocations are refused. At big, the copy of the
        // text itself fails; 64 bytes more leave room for that copy, so the failure moves on to
        // the larger shown text.
        const Row rows[] = {
            {"box-into-field", TRUE, std::size_t(big)},
            {"field-into-box-copy", FALSE, std::size_t(big)},
            // The copy fits, the shown text (twice as many bytes) not.
            {"field-into-box-shown-text", FALSE, std::size_t(big) + 64},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // The box holds the large bytes while the field holds a short
            // text, or the other way round; one of them must be copied.
            dlg.m_text = row.save ? large : CString("short");
            // Fills the box while memory is still plentiful; the field gets the other text only
            // afterwards, so the two differ when the exchange fails.
            dlg.UpdateData(FALSE);
            dlg.m_text = row.save ? CString("short") : large;
            const std::string shown = w.text(IDC_TEXT);
            on_next_modal([](ModalWindow& box) {
                EXPECT_EQ(box.message(), "Out of memory.");
                box.press_ok();
            });
            BOOL exchanged;
            {
                // The limit covers this one exchange only, because the comparisons below copy the
                // large text again.
                LargeAllocationsFail failing(row.failing_from);
                exchanged = dlg.UpdateData(row.save);
            }
            EXPECT_FALSE(exchanged);
            EXPECT_EQ(dlg.m_text, row.save ? CString("short") : large);
            EXPECT_EQ(w.text(IDC_TEXT), shown);
            EXPECT_TRUE(dlg.UpdateData(TRUE));  // the box's bytes are those it shows
            // The box still holds what it had before the failure: the large text when saving,
            // otherwise the 5 bytes of "short".
            EXPECT_EQ(dlg.m_text.GetLength(), row.save ? big : 5);
        }
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(pending_scripts(), 0);
}
