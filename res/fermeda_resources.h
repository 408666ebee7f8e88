// The resources of fermeda: its About box (100) and main dialog (102)
// templates, string 101, icon group 128 and its version data, as one table.
// It holds data only; looking entries up is ResourceTable's job.
#pragma once

#include "resources.h"

extern const ResourceTable fermeda_resources;
