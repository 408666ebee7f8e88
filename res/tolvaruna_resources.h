// The resources of tolvaruna: its About box (100) and main dialog (102)
// templates, string 101, icon group 128 and its version data, as one table.
// It holds data only; looking entries up is ResourceTable's job.
#pragma once

#include "resources.h"

// The main dialog's template and control numbers, shared by the template and
// the dialog's code.
inline constexpr UINT IDD_TOLVARUNA_DIALOG = 102;
inline constexpr int IDC_PRESS = 1000;
inline constexpr int IDC_TEXT = 1001;
inline constexpr int IDC_SELECT_WORD_FILE = 1002;
inline constexpr int IDC_MAX_NUMBER = 1003;
inline constexpr int IDC_RESULT = 1004;
// Sent by no control: the mode switches are reached only through the map.
inline constexpr int IDC_WORD_MODE = 1005;
inline constexpr int IDC_NUMBER_MODE = 1006;
// A read-only box that nothing reads or writes.
inline constexpr int IDC_SPARE = 1008;

extern const ResourceTable tolvaruna_resources;
