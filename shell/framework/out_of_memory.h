// How the framework meets memory running out: in a handler, an exchange or
// an initialisation it shows its message and the program goes on. It does
// not make memory; a renderer's own allocations fail as they would anyway.
#pragma once

#include <new>

#include "win_app.h"

// Memory that runs out in a handler or an exchange, and a CString that would
// pass INT_MAX bytes, arrive as std::bad_alloc: the framework shows its
// message and the program goes on. Returns false when step did not finish.
template <class Step>
bool reporting_out_of_memory(Step step)
{
    try {
        step();
        return true;
    } catch (const std::bad_alloc&) {
    }
    try {
        AfxMessageBox("Out of memory.");
    } catch (const std::bad_alloc&) {
        // Not even the message fits: going on silently still beats ending.
    }
    return false;
}
