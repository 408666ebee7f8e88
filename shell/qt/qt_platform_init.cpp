// The platform init of the Qt renderer: the one place that names it. A
// terminal renderer would sit in a folder of its own with a file like this.
#include "qt_renderer.h"

std::unique_ptr<Renderer> make_platform_renderer(int& argc, char** argv, const char* app_name, const char* desktop_id)
{
    return std::make_unique<QtRenderer>(argc, argv, app_name, desktop_id);
}
