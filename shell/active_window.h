// The window the framework's own modal windows (its message, the file-open
// dialog, a nested dialog) open over: the innermost dialog in its modal run.
#pragma once

class WindowPeer;

// Null when no dialog runs.
WindowPeer* active_window_peer();
