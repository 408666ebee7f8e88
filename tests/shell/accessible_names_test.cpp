#include <gtest/gtest.h>

#include <stdexcept>

#include "accessible_names.h"
#include "fermeda_resources.h"
#include "resource_ids.h"
#include "tolvaruna_resources.h"
#include "window_constants.h"

namespace {

using Names = std::vector<std::string>;

const DialogTemplate& dialog(const ResourceTable& resources, int id)
{
    const DialogTemplate* found = resources.find_dialog(id);
    if (!found)
        throw std::runtime_error("no such template");
    return *found;
}

constexpr DWORD child = WS_CHILD | WS_VISIBLE;
// A label left of its box on one row, and one above its box.
constexpr ControlTemplate labelled[] = {
    {"static", -1, "&Name:", 0, 10, 10, 30, 8, child, 0},
    {"edit", 20, nullptr, 0, 45, 9, 80, 12, child | WS_TABSTOP, 0},
    {"static", -1, "Fish && &Chips", 0, 10, 30, 60, 8, child, 0},
    {"edit", 21, nullptr, 0, 10, 40, 80, 12, child | WS_TABSTOP, 0},
    {"static", -1, "Salt & Vinegar", 0, 10, 60, 60, 8, child | SS_NOPREFIX, 0},
    {"button", 1, "&OK", 0, 150, 9, 40, 14, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};

}  // namespace

TEST(AccessibleNames, ButtonsLabelsAndTheBoxesTheirLabelsStandBy)
{
    struct Row {
        const char* name;
        std::span<const ControlTemplate> controls;
        Names names;
    };
    const Row rows[] = {
        // PRESS, text box, Select Word File, Max Number box, Result box,
        // the "Max Number" label (after its box in template order), box 1008
        // beside the label on its row but further away.
        {"drawer-label-names-the-box-below-it-not-the-next-one",
         dialog(tolvaruna_resources, IDD_TOLVARUNA_DIALOG).controls,
         {"PRESS", "", "Select Word File", "Max Number", "", "Max Number", ""}},
        {"excerpt-dialog-has-no-labels", dialog(fermeda_resources, IDD_FERMEDA_DIALOG).controls, {"OK", ""}},
        {"about-box", dialog(tolvaruna_resources, IDD_ABOUTBOX).controls,
         {"", "Tolvaruna Version 1.0", dialog(tolvaruna_resources, IDD_ABOUTBOX).controls[2].text, "OK"}},
        {"left-and-above-marks-removed-no-prefix-kept", labelled,
         {"Name:", "Name:", "Fish & Chips", "Fish & Chips", "Salt & Vinegar", "OK"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(accessible_names(row.controls), row.names);
    }
}
