#include "framework.h"

// The application object of the dialog tests, on either renderer: it titles
// the framework's messages and loads the dialogs' icons.
CWinApp test_app("Shell Tests");
