#include "framework.h"

// The application object of the widget tests: it titles the framework's
// messages and loads the dialogs' icons.
CWinApp test_app("Shell Tests");
