// Qt's own file dialog: a typed name that does not exist is refused with
// Qt's message, which names it with the default extension added.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialog_driver.h"
#include "framework.h"
#include "temp_dir.h"

using namespace dialog_driver;

TEST(QtFileDialog, MissingNameIsRefusedWithTheDefaultExtensionAdded)
{
    TempDir dir;
    write_file(dir / "words.txt", "x");
    CFileDialog d(TRUE, "Txt", "", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                  "Text Files (*.Txt)|*.Txt|All Files (*.*)|*.*||", nullptr, 0, TRUE);
    char buffer[PATH_BUFFER_SIZE + 8];
    const std::string initial = dir / "*.TXT";
    std::memcpy(buffer, initial.c_str(), initial.size() + 1);
    d.m_ofn.lpstrFile = buffer;
    std::string refusal_text;
    on_next_modal([&](ModalWindow& w) {
        on_next_modal([&](ModalWindow& refusal) {
            refusal_text = refusal.message();
            refusal.press_ok();
        });
        w.choose_file(dir / "missing");
        EXPECT_TRUE(w.is_open());
        w.cancel();
    });
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_NE(refusal_text.find("missing.Txt"), std::string::npos) << refusal_text;
    EXPECT_EQ(pending_scripts(), 0);
}
