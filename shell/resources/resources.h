// Resources as data: dialog templates, string tables, icon groups and the
// version data of one program, looked up by number. Each program has its own
// table in res/; the table in use plays the role of the module whose
// resources the framework loads from (AfxSetResourceHandle).
// Nothing here draws or creates windows.
#pragma once

#include <span>

#include "platform/win_types.h"

// One control of a dialog template, in dialog units.
struct ControlTemplate {
    const char* window_class;  // "button", "edit" or "static"
    int id;                    // -1: the control has no number
    const char* text;          // null: no text
    int icon;                  // an SS_ICON static names its icon group here; else 0
    short x, y, cx, cy;
    DWORD style;
    DWORD ex_style;
};

// A dialog template, classic or extended form. The controls stand in template
// order, which is also the tab order.
struct DialogTemplate {
    int id;
    bool extended;
    WORD language;
    DWORD style;
    DWORD ex_style;
    short x, y, cx, cy;
    const char* caption;
    const char* font_name;
    int point_size;
    int weight;
    bool italic;
    int charset;
    std::span<const ControlTemplate> controls;
};

struct StringResource {
    int id;
    const char* text;
};

// One picture of an icon group, as XPM text lines.
struct IconImage {
    int width;
    int height;
    int colors;
    const char* const* xpm;
};

struct IconGroup {
    int id;
    std::span<const IconImage> images;
};

struct VersionString {
    const char* key;
    const char* value;
};

struct VersionInfo {
    WORD file_version[4];
    WORD product_version[4];
    DWORD file_flags_mask;
    DWORD file_flags;
    DWORD file_os;
    DWORD file_type;
    DWORD file_subtype;
    WORD language;
    WORD code_page;
    std::span<const VersionString> strings;
};

// What screen readers call a control that no label stands by (a box named
// by what it holds), by template and control number.
struct ControlName {
    int dialog;
    int control;
    const char* name;
};

struct ResourceTable {
    std::span<const DialogTemplate> dialogs;
    std::span<const StringResource> strings;
    std::span<const IconGroup> icons;
    const VersionInfo* version;
    // The program's reverse-DNS id: the name of its desktop entry, its icon
    // and its metainfo, which it also gives the toolkit.
    const char* desktop_id;
    // What the program does, in one line: the usage that --help prints
    // opens with it. Null: the usage names none.
    const char* summary;
    // The keys of the program's window as --help lists them, one line each
    // ("  KEY  what it does"). Null: the usage lists none.
    const char* keys;
    // The program takes one optional folder to start in (DIR), entered
    // before its window opens; else plain arguments are ignored.
    bool takes_folder;
    std::span<const ControlName> control_names;

    // Null when the table has no such entry.
    const DialogTemplate* find_dialog(int id) const;
    const char* find_string(int id) const;
    const IconGroup* find_icon(int id) const;
    const char* find_control_name(int dialog, int control) const;
};

// What identifies the module resources are loaded from.
using HINSTANCE = const ResourceTable*;
