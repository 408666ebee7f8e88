#include "fermeda_resources.h"

namespace {

#define PROGRAM_NAME "Fermeda"
#include "shared_resources.inc"

#include "icon16.xpm"
#include "icon32.xpm"

// IDD_FERMEDA_DIALOG (102), extended form.
// Dialog style 0x90C800C0: WS_POPUP, WS_VISIBLE, WS_CAPTION, WS_SYSMENU, DS_MODALFRAME, DS_SETFONT;
// extended style 0x00040000: WS_EX_APPWINDOW.
constexpr ControlTemplate main_controls[] = {
    // class   number       text     icon  x    y   cx   cy   style       ex_style
    {"button", 1,           "OK",    0,    260, 7,  50,  14,  0x50010001, 0},  // IDOK: WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
    {"edit",   IDC_EXCERPT, nullptr, 0,    7,   24, 306, 169, 0x50B110C4, 0},  // WS_CHILD|WS_VISIBLE|WS_BORDER|WS_VSCROLL|WS_HSCROLL|WS_TABSTOP
                                                                               //   |ES_MULTILINE|ES_AUTOVSCROLL|ES_AUTOHSCROLL|ES_WANTRETURN
};

constexpr DialogTemplate dialogs[] = {
    about_box,
    {.id = IDD_FERMEDA_DIALOG, .extended = true, .language = en_us, .style = 0x90C800C0, .ex_style = 0x00040000,
     .x = 0, .y = 0, .cx = 320, .cy = 200, .caption = "Fermeda",
     .font_name = "Courier New", .point_size = 10, .weight = 0, .italic = false, .charset = default_charset,
     .controls = main_controls},
};

// The box no label stands by, named for screen readers by what it holds.
constexpr ControlName control_names[] = {
    {IDD_FERMEDA_DIALOG, IDC_EXCERPT, "Excerpt"},
};

constexpr IconImage mainframe_images[] = {
    {32, 32, 16, fermeda_icon32_xpm},
    {16, 16, 16, fermeda_icon16_xpm},
};

constexpr IconGroup icons[] = {
    {128, mainframe_images},  // IDR_MAINFRAME
};

}  // namespace

// Constant-initialised, so it is complete before any static constructor runs.
constinit const ResourceTable fermeda_resources = {
    .dialogs = dialogs,
    .strings = strings,
    .icons = icons,
    .version = &version,
    .desktop_id = "org.fermeda.Fermeda",
    .summary = "Show an excerpt of a file picked by chance below the current folder",
    .keys = "  Enter, Escape        close the window (Enter in the text starts a new line)\n"
            "  Tab, Shift+Tab       move between the OK button and the text\n"
            "  Alt+Space, Shift+F10, Menu  the system menu, with About Fermeda...\n"
            "  F10                  the system menu, in a terminal\n"
            "  Escape, Cancel       in the progress window of a long scan: end the program\n",
    .takes_folder = true,
    .control_names = control_names,
};
