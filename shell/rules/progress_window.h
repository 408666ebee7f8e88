// What a renderer shows while a long scan runs: a small window of its own
// with two lines of text and a Cancel button. The rules (when it opens, how
// often it changes, what Cancel does) are scan_progress.h's; a renderer only
// draws it and reports the user's wish to cancel.
#pragma once

#include <chrono>
#include <string>

struct ProgressLines {
    std::string subject;  // what is being done, on one line
    std::string counts;   // how far it has come
};

// One open progress window; destroying it closes it.
class ProgressPeer {
public:
    virtual ~ProgressPeer() = default;

    virtual void show_lines(const ProgressLines& lines) = 0;
    // Serves the window's input until timeout has passed, wake() is called
    // or the user asks to cancel (the Cancel button, Escape, the close box).
    // True once the user has asked to cancel.
    virtual bool wait(std::chrono::milliseconds timeout) = 0;
    // Safe from any thread: ends the wait in progress, or the next one, early.
    virtual void wake() = 0;
};
