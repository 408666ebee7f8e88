// The resources of fermeda: its About box (100) and main dialog (102)
// templates, string 101, icon group 128 and its version data, as one table.
// It holds data only; looking entries up is ResourceTable's job.
#pragma once

#include "resources.h"

// The main dialog's template and control numbers, shared by the template and
// the dialog's code.
inline constexpr UINT IDD_FERMEDA_DIALOG = 102;
inline constexpr int IDC_EXCERPT = 1000;

extern const ResourceTable fermeda_resources;
