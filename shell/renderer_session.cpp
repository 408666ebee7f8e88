/*
 * A session makes its renderer the current one and puts the previous one back when it ends, so
 * nested sessions must end in reverse order of their start.
 */
#include <cstdio>
#include <cstdlib>

#include "renderer.h"

namespace {

Renderer* current = nullptr;

}  // namespace

RendererSession::RendererSession(std::unique_ptr<Renderer> renderer)
    : renderer_(std::move(renderer)), previous_(current)
{
    current = renderer_.get();
}

RendererSession::~RendererSession()
{
    current = previous_;
}

Renderer& renderer()
{
    if (!current) {
        std::fputs("dialog framework: a window was opened before the renderer was started\n", stderr);
        std::abort();
    }
    return *current;
}
