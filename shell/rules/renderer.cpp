/*
 * Tracks the innermost renderer session in two globals, which a session saves when constructed and
 * puts back when destroyed, so nested sessions must end in reverse order of their start.
 */
#include "renderer.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

Renderer* current = nullptr;
RendererSession* current_session = nullptr;

}  // namespace

RendererSession::RendererSession(std::unique_ptr<Renderer> renderer)
    : renderer_(std::move(renderer)), previous_(current), previous_session_(current_session)
{
    current = renderer_.get();
    current_session = this;
}

RendererSession::~RendererSession()
{
    current = previous_;
    current_session = previous_session_;
}

Renderer& renderer()
{
    if (!current) {
        std::fputs("dialog framework: a window was opened before the renderer was started\n", stderr);
        std::abort();
    }
    return *current;
}

void end_process(int status)
{
    // Innermost first, as the sessions would end on their own.
    for (; current_session; current_session = current_session->previous_session_)
        current_session->renderer_.reset();
    current = nullptr;
    // _exit flushes no stdio buffers and runs no static destructors, so pending output must be
    // written here.
    std::fflush(nullptr);
    _exit(status);
}
