// The platform init of the Qt renderer: the one place that names it.
#include "qt_renderer.h"

std::unique_ptr<Renderer> make_qt_renderer(int argc, char** argv, const char* app_name, const char* desktop_id,
                                           DisplayServer server)
{
    return std::make_unique<QtRenderer>(argc, argv, app_name, desktop_id, server);
}
