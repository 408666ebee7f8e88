#include "renderer_choice.h"

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <poll.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

namespace {

bool variable_set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

void callback_done(void* data, wl_callback*, uint32_t)
{
    *static_cast<bool*>(data) = true;
}

constexpr wl_callback_listener sync_listener = {callback_done};

// Whether the compositor answers a sync request within the limit.
bool round_trip_within(wl_display* display, std::chrono::milliseconds limit)
{
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    if (!callback)
        return false;
    wl_callback_add_listener(callback, &sync_listener, &done);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done && wl_display_flush(display) >= 0) {
        if (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                break;
            continue;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{wl_display_get_fd(display), POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0) {
            wl_display_cancel_read(display);
            break;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            break;
    }
    wl_callback_destroy(callback);
    return done;
}

// What the X probe's thread hands back. Shared: a thread that outlives the
// limit finds it still there.
struct XProbe {
    std::mutex mutex;
    std::condition_variable answered;
    bool connected = false;
    bool abandoned = false;
    xcb_connection_t* connection = nullptr;
};

xcb_connection_t* held_probe = nullptr;

}  // namespace

bool wayland_compositor_answers()
{
    // Without the variable the library would try a default name.
    if (!variable_set("WAYLAND_DISPLAY"))
        return false;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    const bool answered = round_trip_within(display, display_probe_limit);
    wl_display_disconnect(display);
    return answered;
}

// By the toolkit's own connection library, so that the answer is the one the
// toolkit would get. The library waits without a limit for the server's
// greeting, so it waits on a thread of its own, left behind where the
// greeting does not come in time.
bool x_server_answers()
{
    if (!variable_set("DISPLAY"))
        return false;
    const auto probe = std::make_shared<XProbe>();
    const auto connect = [probe] {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const std::lock_guard lock(probe->mutex);
        if (probe->abandoned) {
            xcb_disconnect(connection);
            return;
        }
        probe->connection = connection;
        probe->connected = true;
        probe->answered.notify_one();
    };
    try {
        std::thread(connect).detach();
    } catch (const std::system_error&) {
        // No thread to spare (a process limit): unbounded, but a server
        // that does not answer is rarer than such a limit.
        connect();
    }
    std::unique_lock lock(probe->mutex);
    if (!probe->answered.wait_for(lock, display_probe_limit, [&] { return probe->connected; })) {
        probe->abandoned = true;
        return false;
    }
    if (xcb_connection_has_error(probe->connection) != 0) {
        xcb_disconnect(probe->connection);
        return false;
    }
    release_display_probe();
    held_probe = probe->connection;
    return true;
}

void release_display_probe()
{
    if (held_probe)
        xcb_disconnect(held_probe);
    held_probe = nullptr;
}

RendererChoice choose_renderer(bool terminal_asked, const StartSurroundings& around)
{
    using Kind = RendererChoice::Kind;
    bool plugin_missing = false;
    if (!terminal_asked) {
        if (around.platform_named())
            return {Kind::Graphical, DisplayServer::Named};
        if (around.wayland_answers()) {
            if (around.qt_on_wayland())
                return {Kind::Graphical, DisplayServer::Wayland};
            plugin_missing = true;
        }
        if (around.x_answers())
            return {Kind::Graphical, DisplayServer::X11};
    }
    return around.on_terminal() ? RendererChoice{Kind::Terminal} : RendererChoice{Kind::None, {}, plugin_missing};
}

StartSurroundings process_surroundings()
{
    return {
        [] { return variable_set("QT_QPA_PLATFORM"); },
        wayland_compositor_answers,
        qt_renders_on_wayland,
        x_server_answers,
        [] { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; },
    };
}
