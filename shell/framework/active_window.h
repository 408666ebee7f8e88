// The window the framework's own modal windows (its message, the file-open
// dialog, a nested dialog) open over: the innermost dialog in its modal run.
#pragma once

class WindowPeer;

// Null when no dialog runs.
WindowPeer* active_window_peer();

// Makes a dialog's window the active one for as long as it lives, the span
// of the dialog's modal run; runs nest, the innermost is active.
class ActiveWindow {
public:
    explicit ActiveWindow(WindowPeer& peer);
    ~ActiveWindow();
    ActiveWindow(const ActiveWindow&) = delete;
    ActiveWindow& operator=(const ActiveWindow&) = delete;
};
