// TermRenderer: dialogs in the terminal the program runs in. It owns the
// screen for its lifetime; dialogs, the framework's message and the
// file-open dialog are layers on it, each modal over the one below.
#pragma once

#include <cstdio>

#include "renderer.h"
#include "term_screen.h"

class TermRenderer final : public Renderer {
public:
    // Where the locale's encoding is not UTF-8, every text is shown in its
    // ASCII form from the start (shown_text.h).
    TermRenderer(std::FILE* in, std::FILE* out);
    ~TermRenderer() override;

    std::unique_ptr<WindowPeer> create_dialog(const DialogTemplate& dialog, const std::vector<ControlFace>& controls,
                                              HINSTANCE resources, WindowEvents& events, WindowPeer* owner) override;
    void message_box(const char* caption, const char* text, WindowPeer* owner) override;
    std::optional<std::string> open_file(const OpenFileRequest& request, WindowPeer* owner) override;
    std::unique_ptr<ProgressPeer> open_progress(const char* caption, const ProgressLines& lines) override;

    // The test driver's, which reads the layers back and runs its scripts
    // from the screen's idle handler; nothing else takes the screen.
    TermScreen& screen() { return screen_; }

private:
    TermScreen screen_;
};
