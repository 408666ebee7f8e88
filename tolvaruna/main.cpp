// tolvaruna's entry point: hands over to the framework with the program's
// resources.
#include "tolvaruna_resources.h"
#include "framework.h"

int main(int argc, char** argv)
{
    return AfxWinMain(&tolvaruna_resources, argc, argv);
}
