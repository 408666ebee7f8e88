#include "test_dialogs.h"

#include "tolvaruna_resources.h"

BEGIN_MESSAGE_MAP(DrawerTemplateDialog, MainDialog)
    ON_BN_CLICKED(IDC_PRESS, &DrawerTemplateDialog::OnPress)  // void OnPress()
END_MESSAGE_MAP()

void DrawerTemplateDialog::DoDataExchange(CDataExchange* pDX)
{
    // Calls CDialog's version by name, so an exchange defined in MainDialog, the direct base,
    // would not run. The lines below serve both directions, and pDX decides whether controls or
    // members are written.
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TEXT, m_text);
    DDX_Text(pDX, IDC_MAX_NUMBER, m_maxNumber);
    DDX_Text(pDX, IDC_RESULT, m_result);
}

void DrawerTemplateDialog::OnPress()
{
    // Counted before the callback, which therefore sees 1 on the first press. The callback is
    // optional, and calling an empty std::function would throw.
    ++presses;
    if (on_press)
        on_press(*this);
}

namespace {

constexpr DWORD dialog_style = 0x80C800C0;  // WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME|DS_SETFONT

constexpr ControlTemplate about_controls[] = {
    {"button", IDOK, "OK", 0, 60, 20, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};

// The default style sits on id 12 and no control has IDOK, so pressing Enter can reach "Go" only
// through its style, not through the usual id.
constexpr ControlTemplate default_button_controls[] = {
    {"edit", 10, nullptr, 0, 7, 7, 150, 40, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_MULTILINE, 0},
    {"edit", 11, nullptr, 0, 7, 50, 150, 14, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"button", 12, "Go", 0, 7, 70, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};

// Row order matters: a label cannot take the focus, so the mnemonic of "&Name" leads to the
// control after it, box 20. In "Fish && &Chips" the doubled ampersand is a literal one and C is
// the mnemonic.
constexpr ControlTemplate mnemonic_controls[] = {
    {"button", 21, "Go", 0, 7, 7, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0},
    {"static", -1, "&Name", 0, 7, 25, 40, 8, WS_CHILD | WS_VISIBLE | WS_GROUP, 0},
    {"edit", 20, nullptr, 0, 50, 25, 60, 14, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0},
    {"edit", 22, nullptr, 0, 50, 42, 60, 14, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_READONLY, 0},
    {"edit", 23, nullptr, 0, 50, 59, 60, 14, WS_CHILD | WS_BORDER | WS_TABSTOP, 0},
    {"static", 24, "Fish && &Chips", 0, 7, 76, 100, 8, WS_CHILD | WS_VISIBLE | WS_GROUP, 0},
    {"static", 25, "Salt & Vinegar", 0, 7, 86, 100, 8, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOPREFIX, 0},
};

constexpr DialogTemplate dialogs[] = {
    {.id = 100, .extended = false, .language = 0x0409, .style = dialog_style, .ex_style = 0,
     .x = 0, .y = 0, .cx = 170, .cy = 40, .caption = "About Test",
     .font_name = "MS Sans Serif", .point_size = 8, .weight = 0, .italic = false, .charset = 1,
     .controls = about_controls},
    {.id = 200, .extended = false, .language = 0x0409, .style = dialog_style, .ex_style = 0,
     .x = 0, .y = 0, .cx = 170, .cy = 90, .caption = "Default Button",
     .font_name = "MS Sans Serif", .point_size = 8, .weight = 0, .italic = false, .charset = 1,
     .controls = default_button_controls},
    {.id = 201, .extended = false, .language = 0x0409, .style = dialog_style, .ex_style = 0,
     .x = 0, .y = 0, .cx = 100, .cy = 60, .caption = "Empty",
     .font_name = "MS Sans Serif", .point_size = 8, .weight = 0, .italic = false, .charset = 1,
     .controls = {}},
    {.id = 202, .extended = false, .language = 0x0409, .style = dialog_style, .ex_style = 0,
     .x = 0, .y = 0, .cx = 120, .cy = 100, .caption = "Mnemonics",
     .font_name = "MS Sans Serif", .point_size = 8, .weight = 0, .italic = false, .charset = 1,
     .controls = mnemonic_controls},
};

const IconGroup icons[] = {*tolvaruna_resources.find_icon(IDR_MAINFRAME)};

}  // namespace

// A const object at namespace scope is private to its source file by default; the extern
// declaration in the header is what lets other test files link to this one.
const ResourceTable test_resources = {
    .dialogs = dialogs,
    .strings = {},
    .icons = icons,
    .version = nullptr,
    .desktop_id = nullptr,
    .summary = nullptr,
    .keys = nullptr,
    .takes_folder = false,
    .control_names = {},
};
