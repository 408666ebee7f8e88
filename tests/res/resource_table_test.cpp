/*
 * Checks the resource tables of both programs against what the shell looks up in them. Each test
 * walks the programs array and puts the program's name in the failure trace, so one test body
 * covers both tables. The tests only read the tables and need no order among themselves. An
 * ASSERT_ guards a pointer before it is used; being fatal, in a test body it also ends the loop,
 * so the programs after the failing one go unchecked.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "fermeda_resources.h"
#include "tolvaruna_resources.h"

namespace {

// A row refers to its table without copying it; about_text is what string 101 of that table must
// say.
struct Program {
    const char* name;
    const ResourceTable& table;
    const char* about_text;
};

const Program programs[] = {
    {"fermeda", fermeda_resources, "&About Fermeda..."},
    {"tolvaruna", tolvaruna_resources, "&About Tolvaruna..."},
};

// Checks that an image's XPM lines form the picture its entry claims: the
// header's size and colour count, then every row exactly as wide as the
// image and drawn only with declared colours.
void expect_xpm_matches(const IconImage& image)
{
    int width = 0, height = 0, colors = 0, chars_per_pixel = 0;
    // All four numbers must convert before they are used as sizes and indexes below. A failed
    // ASSERT_ returns from this helper alone, so the caller still goes on to the next image.
    ASSERT_EQ(std::sscanf(image.xpm[0], "%d %d %d %d", &width, &height, &colors, &chars_per_pixel), 4);
    EXPECT_EQ(width, image.width);
    EXPECT_EQ(height, image.height);
    // The header may declare fewer colours than the entry claims, but not more.
    EXPECT_LE(colors, image.colors);
    // With one character per pixel, the first character of a colour line is its whole key and a
    // row's length is its width. The checks below count on both.
    ASSERT_EQ(chars_per_pixel, 1);

    std::set<char> keys;
    for (int i = 1; i <= colors; ++i)
        keys.insert(image.xpm[i][0]);
    // The set merges equal keys, so a repeated one leaves it smaller than the declared count.
    EXPECT_EQ(static_cast<int>(keys.size()), colors) << "a colour key is declared twice";

    for (int row = 0; row < height; ++row) {
        const std::string_view pixels = image.xpm[1 + colors + row];
        ASSERT_EQ(static_cast<int>(pixels.size()), width) << "row " << row;
        for (char key : pixels)
            ASSERT_TRUE(keys.contains(key)) << "row " << row << " uses undeclared '" << key << "'";
    }
}

TEST(ResourceTable, HoldsEveryEntryTheShellLooksUp)
{
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        const ResourceTable& table = program.table;

        const DialogTemplate* about = table.find_dialog(100);
        ASSERT_NE(about, nullptr);
        EXPECT_FALSE(about->extended);
        const DialogTemplate* main_dialog = table.find_dialog(102);
        ASSERT_NE(main_dialog, nullptr);
        EXPECT_TRUE(main_dialog->extended);

        ASSERT_NE(table.find_string(101), nullptr);
        EXPECT_STREQ(table.find_string(101), program.about_text);

        const IconGroup* icon = table.find_icon(128);
        ASSERT_NE(icon, nullptr);
        std::set<int> sizes;
        for (const IconImage& image : icon->images) {
            SCOPED_TRACE(image.width);
            EXPECT_EQ(image.width, image.height);
            sizes.insert(image.width);
            expect_xpm_matches(image);
        }
        // Both sizes must be present and no other. A second image of the same size merges into the
        // set and is accepted.
        EXPECT_EQ(sizes, (std::set<int>{16, 32}));
    }
}

TEST(ResourceTable, AboutBoxIconNamesAnIconOfTheTable)
{
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        const DialogTemplate* about = program.table.find_dialog(100);
        ASSERT_NE(about, nullptr);
        const ControlTemplate& icon_static = about->controls[0];
        // The mask keeps the low four bits, so flags such as WS_CHILD do not disturb the
        // comparison with SS_ICON.
        EXPECT_EQ(icon_static.style & 0xF, 0x3u) << "first control is not an SS_ICON static";
        EXPECT_NE(program.table.find_icon(icon_static.icon), nullptr);
    }
}

TEST(ResourceTable, ControlNumbersAreUniquePerDialog)
{
    for (const Program& program : programs) {
        for (const DialogTemplate& dialog : program.table.dialogs) {
            SCOPED_TRACE(std::string(program.name) + " dialog " + std::to_string(dialog.id));
            std::set<int> seen;
            for (const ControlTemplate& control : dialog.controls) {
                // Controls numbered -1, such as labels, share that number, so it may repeat.
                if (control.id != -1) {
                    EXPECT_TRUE(seen.insert(control.id).second) << "number " << control.id << " twice";
                }
            }
        }
    }
}

// The desktop shows a window's icon only when the id the program gives the
// toolkit names an installed desktop entry.
TEST(ResourceTable, DesktopIdNamesTheProgramsPackagedFiles)
{
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        const std::filesystem::path dir = std::filesystem::path(RES_SOURCE_DIR) / program.name;
        const std::string id = program.table.desktop_id;
        EXPECT_TRUE(std::filesystem::exists(dir / (id + ".desktop")));
        EXPECT_TRUE(std::filesystem::exists(dir / (id + ".metainfo.xml")));
    }
}

// The version strings repeat the fixed version as text; they must agree.
TEST(ResourceTable, VersionStringsAgreeWithFixedVersion)
{
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        const VersionInfo* version = program.table.version;
        ASSERT_NE(version, nullptr);
        // Joins the four words with a comma and a space: 1, 0, 0, 1 becomes "1, 0, 0, 1".
        const auto as_text = [](const WORD (&v)[4]) {
            return std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) + ", " +
                   std::to_string(v[3]);
        };
        int found = 0;
        for (const VersionString& entry : version->strings) {
            const std::string_view key = entry.key;
            if (key == "FileVersion") {
                EXPECT_EQ(entry.value, as_text(version->file_version));
                ++found;
            } else if (key == "ProductVersion") {
                EXPECT_EQ(entry.value, as_text(version->product_version));
                ++found;
            }
        }
        // Without this count, a table lacking both strings would pass, as the loop would have
        // nothing to compare.
        EXPECT_EQ(found, 2);
    }
}

}  // namespace
