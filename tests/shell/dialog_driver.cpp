/*
 * Holds the scripts in a first-in, first-out queue; adding to an empty one starts the watch for
 * modal windows.
 */
#include "dialog_driver.h"

#include <deque>

namespace dialog_driver {

namespace {

std::deque<std::function<void(ModalWindow&)>> scripts;

}  // namespace

void on_next_modal(std::function<void(ModalWindow&)> script)
{
    const bool idle = scripts.empty();
    scripts.push_back(std::move(script));
    if (idle)
        watch_for_modal_windows();
}

int pending_scripts()
{
    const int pending = int(scripts.size());
    scripts.clear();
    return pending;
}

bool script_waiting()
{
    return !scripts.empty();
}

void run_next_script(ModalWindow& window)
{
    // Needs a non-empty queue. The script leaves it before running, since it may queue others or
    // open further windows.
    auto script = std::move(scripts.front());
    scripts.pop_front();
    script(window);
}

}  // namespace dialog_driver
