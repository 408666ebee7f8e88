// How a fuzz target reports a broken property: as a crash, which libFuzzer
// stops at and keeps the input of.
#pragma once

#include <cstdlib>

inline void check(bool holds)
{
    if (!holds)
        std::abort();
}
