/*
 * Makes the terminal's windows and dialogs, all on the one screen_ it owns, and sets the form in
 * which text is shown for as long as it lives.
 */
#include "term_renderer.h"

#include "shown_text.h"
#include "term_dialog_window.h"
#include "term_file_dialog.h"
#include "term_message_box.h"
#include "term_progress_window.h"

namespace {

// Gives null for a null peer, and also for a peer that is no TermDialogWindow.
TermLayer* layer_of(WindowPeer* peer)
{
    return dynamic_cast<TermDialogWindow*>(peer);
}

}  // namespace

TermRenderer::TermRenderer(std::FILE* in, std::FILE* out) : screen_(in, out)
{
    if (!screen_.terminal().utf8())
        set_shown_form(ShownForm::Ascii);
}

TermRenderer::~TermRenderer()
{
    // Done whatever the constructor chose, so the ASCII form doesn't outlast the renderer.
    set_shown_form(ShownForm::Unicode);
}

std::unique_ptr<WindowPeer> TermRenderer::create_dialog(const DialogTemplate& dialog,
                                                        const std::vector<ControlFace>& controls, HINSTANCE resources,
                                                        WindowEvents& events, WindowPeer* owner)
{
    return std::make_unique<TermDialogWindow>(screen_, dialog, controls, resources, events, layer_of(owner));
}

void TermRenderer::message_box(const char* caption, const char* text, WindowPeer* owner)
{
    run_message_box(screen_, caption, text, layer_of(owner));
}

std::optional<std::string> TermRenderer::open_file(const OpenFileRequest& request, WindowPeer* owner)
{
    return run_file_dialog(screen_, request, layer_of(owner));
}

std::unique_ptr<ProgressPeer> TermRenderer::open_progress(const char* caption, const ProgressLines& lines)
{
    // The window keeps a reference to screen_ and uses it in its destructor, so it must be
    // destroyed before the renderer.
    return std::make_unique<TermProgressWindow>(screen_, caption, lines);
}
