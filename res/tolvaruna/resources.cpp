#include "tolvaruna_resources.h"

namespace {

#define PROGRAM_NAME "Tolvaruna"
#include "shared_resources.inc"

#include "icon16.xpm"
#include "icon32.xpm"

// IDD_TOLVARUNA_DIALOG (102), extended form. No OK or Cancel button and no
// default push button; numbers 1005 and 1006 are left free on purpose.
// Dialog style 0x90C800C0: WS_POPUP, WS_VISIBLE, WS_CAPTION, WS_SYSMENU, DS_MODALFRAME, DS_SETFONT;
// extended style 0x00040000: WS_EX_APPWINDOW.
constexpr ControlTemplate main_controls[] = {
    // class   number                text                icon  x    y   cx   cy   style       ex_style
    {"button", IDC_PRESS,            "PRESS",            0,    81,  25, 57,  34,  0x50010000, 0},  // WS_CHILD|WS_VISIBLE|WS_TABSTOP
    {"edit",   IDC_TEXT,             nullptr,            0,    7,   67, 362, 202, 0x50B110C4, 0},  // WS_CHILD|WS_VISIBLE|WS_BORDER|WS_VSCROLL|WS_HSCROLL|WS_TABSTOP
                                                                                                   //   |ES_MULTILINE|ES_AUTOVSCROLL|ES_AUTOHSCROLL|ES_WANTRETURN
    {"button", IDC_SELECT_WORD_FILE, "Select Word File", 0,    7,   37, 69,  14,  0x50010000, 0},  // WS_CHILD|WS_VISIBLE|WS_TABSTOP
    {"edit",   IDC_MAX_NUMBER,       nullptr,            0,    7,   17, 57,  14,  0x50810080, 0},  // WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
    {"edit",   IDC_RESULT,           nullptr,            0,    144, 7,  57,  14,  0x50810880, 0},  // as IDC_MAX_NUMBER plus ES_READONLY
    {"static", -1,                   "Max Number",       0,    7,   7,  56,  9,   0x50020000, 0},  // WS_CHILD|WS_VISIBLE|WS_GROUP|SS_LEFT
    {"edit",   IDC_SPARE,            nullptr,            0,    81,  7,  56,  15,  0x50810880, 0},  // as IDC_MAX_NUMBER plus ES_READONLY
};

constexpr DialogTemplate dialogs[] = {
    about_box,
    {.id = IDD_TOLVARUNA_DIALOG, .extended = true, .language = en_us, .style = 0x90C800C0, .ex_style = 0x00040000,
     .x = 0, .y = 0, .cx = 376, .cy = 276, .caption = "Tolvaruna",
     .font_name = "Courier New", .point_size = 16, .weight = 0, .italic = false, .charset = default_charset,
     .controls = main_controls},
};

// The boxes no label stands by, named for screen readers by what they hold.
constexpr ControlName control_names[] = {
    {IDD_TOLVARUNA_DIALOG, IDC_TEXT, "Drawn words"},
    {IDD_TOLVARUNA_DIALOG, IDC_RESULT, "Result"},
    {IDD_TOLVARUNA_DIALOG, IDC_SPARE, "Spare, always empty"},
};

constexpr IconImage mainframe_images[] = {
    {32, 32, 16, tolvaruna_icon32_xpm},
    {16, 16, 16, tolvaruna_icon16_xpm},
};

constexpr IconGroup icons[] = {
    {128, mainframe_images},  // IDR_MAINFRAME
};

}  // namespace

// Constant-initialised, so it is complete before any static constructor runs.
constinit const ResourceTable tolvaruna_resources = {
    .dialogs = dialogs,
    .strings = strings,
    .icons = icons,
    .version = &version,
    .desktop_id = "org.fermeda.Tolvaruna",
    .summary = "Draw a number or a word from your word files by chance",
    .keys = "  Enter, Space         press the focused button\n"
            "  Enter in a box       close the window (in the text: a new line)\n"
            "  Escape               close the window\n"
            "  Tab, Shift+Tab       move between the buttons and the boxes\n"
            "  Alt+Space, Shift+F10, Menu  the system menu, with About Tolvaruna...\n"
            "  F10                  the system menu, in a terminal\n",
    .takes_folder = false,
    .control_names = control_names,
};
