// fermeda's entry point: hands over to the framework with the program's
// resources.
#include "fermeda_resources.h"
#include "framework.h"

int main(int argc, char** argv)
{
    return AfxWinMain(&fermeda_resources, argc, argv);
}
