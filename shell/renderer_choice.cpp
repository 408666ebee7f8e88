/*
 * Picks a graphical or terminal renderer by probing the surroundings. process_surroundings
 * supplies the probes as callables; choose_renderer runs them in order of preference and stops at
 * the first success, so later displays are not contacted. The Wayland and X probes really connect,
 * then hang up, so a variable naming a dead display does not count.
 */
#include "renderer_choice.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

bool variable_set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Whether something accepts a stream connection on the unix socket at path.
bool socket_answers(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room in sun_path for its terminating null, which the memcpy copies too.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answered = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answered;
}

}  // namespace

bool wayland_compositor_answers()
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!display || !*display)
        return false;
    // An absolute value is the socket path itself; a bare name such as wayland-0 lies under
    // XDG_RUNTIME_DIR.
    if (display[0] == '/')
        return socket_answers(display);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && socket_answers(std::string(runtime) + '/' + display);
}

// By the toolkit's own connection library, so that the answer is the one the
// toolkit would get.
bool x_server_answers()
{
    if (!variable_set("DISPLAY"))
        return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answered = xcb_connection_has_error(connection) == 0;
    // xcb_connect returns an object even on failure, and that too must be disconnected to be
    // freed.
    xcb_disconnect(connection);
    return answered;
}

RendererChoice choose_renderer(bool terminal_asked, const StartSurroundings& around)
{
    using Kind = RendererChoice::Kind;
    if (!terminal_asked) {
        if (around.platform_named())
            return {Kind::Graphical, DisplayServer::Named};
        if (around.wayland_answers())
            return {Kind::Graphical, DisplayServer::Wayland};
        if (around.x_answers())
            return {Kind::Graphical, DisplayServer::X11};
    }
    // With input or output redirected, process_surroundings reports no terminal, so even an
    // asked-for terminal ends as None.
    return around.on_terminal() ? RendererChoice{Kind::Terminal} : RendererChoice{Kind::None};
}

StartSurroundings process_surroundings()
{
    return {
        [] { return variable_set("QT_QPA_PLATFORM"); },
        [] { return wayland_compositor_answers() && qt_renders_on_wayland(); },
        x_server_answers,
        [] { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; },
    };
}
