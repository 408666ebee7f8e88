/*
 * Hands the process to the linked driver's run_all_tests and returns its result.
 */
#include "dialog_driver.h"

int main(int argc, char** argv)
{
    return dialog_driver::run_all_tests(argc, argv);
}
