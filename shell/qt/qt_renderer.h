// QtRenderer: dialogs as Qt Widgets. It owns the QApplication for its
// lifetime (or uses the one a test made first).
#pragma once

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "renderer_factories.h"

class QtRenderer final : public Renderer {
public:
    QtRenderer(int argc, char** argv, const char* app_name, const char* desktop_id, DisplayServer server);

    std::unique_ptr<WindowPeer> create_dialog(const DialogTemplate& dialog, const std::vector<ControlFace>& controls,
                                              HINSTANCE resources, WindowEvents& events, WindowPeer* owner) override;
    void message_box(const char* caption, const char* text, WindowPeer* owner) override;
    std::optional<std::string> open_file(const OpenFileRequest& request, WindowPeer* owner) override;
    std::unique_ptr<ProgressPeer> open_progress(const char* caption, const ProgressLines& lines) override;

private:
    // Memory ran out inside Qt while it built a window: Qt's objects are
    // not safe to unwind through (tearing down a half-built window crashes),
    // so the process ends at once, after one line on standard error.
    [[noreturn]] void out_of_memory() const;

    std::string program_;
    // The toolkit's arguments, kept for as long as it runs.
    std::vector<std::string> arguments_;
    std::vector<char*> argv_;
    int argc_ = 0;
    std::unique_ptr<QApplication> application_;
};
