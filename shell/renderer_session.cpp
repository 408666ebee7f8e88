#include <cstdio>
#include <cstdlib>

#include "renderer.h"

namespace {

Renderer* current = nullptr;

}  // namespace

RendererSession::RendererSession(int& argc, char** argv, const char* app_name, const char* desktop_id)
    : renderer_(make_platform_renderer(argc, argv, app_name, desktop_id)), previous_(current)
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
