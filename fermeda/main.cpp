// fermeda's entry point: refuses to start without a display, then hands over
// to the framework with the program's resources. Arguments are ignored: the
// toolkit sees only the program's name, so none of its own options apply.
#include "display_check.h"
#include "fermeda_resources.h"
#include "framework.h"

int main()
{
    if (!require_graphical_display("fermeda"))
        return 1;
    static char name[] = "fermeda";
    static char* args[] = {name, nullptr};
    int count = 1;
    return AfxWinMain(&fermeda_resources, count, args);
}
