// The dialog framework the programs are written against: everything a
// program's application and dialog classes include. The renderer behind it
// (renderer.h) is not part of this; programs never name it.
#pragma once

#include "data_exchange.h"
#include "dc.h"
#include "dialog.h"
#include "file_dialog.h"
#include "handles.h"
#include "message_map.h"
#include "win_app.h"
#include "window_constants.h"
#include "wnd.h"
