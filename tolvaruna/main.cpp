// tolvaruna's entry point: refuses to start without a display, then hands over
// to the framework with the program's resources. Arguments are ignored: the
// toolkit sees only the program's name, so none of its own options apply.
#include "display_check.h"
#include "tolvaruna_resources.h"
#include "framework.h"

int main()
{
    if (!require_graphical_display("tolvaruna"))
        return 1;
    static char name[] = "tolvaruna";
    static char* args[] = {name, nullptr};
    int count = 1;
    return AfxWinMain(&tolvaruna_resources, count, args);
}
