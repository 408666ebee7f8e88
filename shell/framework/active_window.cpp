/*
 * Keeps a stack that ActiveWindow pushes to and pops from, so its objects must be destroyed in
 * reverse order of creation.
 */
#include "active_window.h"

#include <vector>

namespace {

// Innermost last.
std::vector<WindowPeer*> active_windows;

}  // namespace

WindowPeer* active_window_peer()
{
    return active_windows.empty() ? nullptr : active_windows.back();
}

ActiveWindow::ActiveWindow(WindowPeer& peer)
{
    active_windows.push_back(&peer);
}

ActiveWindow::~ActiveWindow()
{
    active_windows.pop_back();
}
