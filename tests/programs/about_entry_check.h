// The check both main dialogs share: their system menu ends with a separator
// and the About entry, and choosing the entry opens the About box over them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_driver.h"
#include "framework.h"

inline void expect_about_entry_opens_about_box(CDialog& dlg, const std::string& entry, const std::string& caption)
{
    using dialog_driver::Key;
    using dialog_driver::ModalWindow;
    std::vector<std::string> entries;
    std::string about_caption;
    dialog_driver::on_next_modal([&](ModalWindow& w) {
        entries = w.system_menu_entries();
        dialog_driver::on_next_modal([&](ModalWindow& about) {
            about_caption = about.caption();
            about.key(Key::Escape);
        });
        w.choose_system_menu(entry);
        w.key(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[entries.size() - 2], "-");
    EXPECT_EQ(entries.back(), entry);
    EXPECT_EQ(about_caption, caption);
}
