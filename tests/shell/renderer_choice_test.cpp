// Which renderer a start chooses, from surroundings the test makes up.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "renderer_choice.h"

namespace {

struct Surroundings {
    bool platform_named = false;
    bool wayland = false;
    bool x = false;
    bool terminal = false;
};

}  // namespace

TEST(RendererChoice, ADisplayThatAnswersElseTheTerminalElseNone)
{
    using Kind = RendererChoice::Kind;
    struct Row {
        const char* name;
        Surroundings around;
        bool terminal_asked;
        RendererChoice choice;
        std::string asked;  // the probes run, in order
    };
    const Row rows[] = {
        {"explicit-platform-wins-without-probing", {true, true, true, true}, false, {Kind::Graphical}, "p"},
        {"wayland-before-x", {false, true, true, true}, false, {Kind::Graphical, DisplayServer::Wayland}, "pw"},
        {"x-when-no-compositor-answers", {false, false, true, false}, false, {Kind::Graphical, DisplayServer::X11},
         "pwx"},
        {"silent-display-on-a-terminal-is-the-terminal", {false, false, false, true}, false, {Kind::Terminal},
         "pwxt"},
        {"no-display-no-terminal-is-none", {false, false, false, false}, false, {Kind::None}, "pwxt"},
        {"terminal-asked-where-a-display-answers", {true, true, true, true}, true, {Kind::Terminal}, "t"},
        {"terminal-asked-without-a-terminal-is-none", {false, false, true, false}, true, {Kind::None}, "t"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string asked;
        const StartSurroundings around{
            [&] { return asked += 'p', row.around.platform_named; },
            [&] { return asked += 'w', row.around.wayland; },
            [&] { return asked += 'x', row.around.x; },
            [&] { return asked += 't', row.around.terminal; },
        };
        EXPECT_EQ(choose_renderer(row.terminal_asked, around), row.choice);
        EXPECT_EQ(asked, row.asked);
    }
}

namespace {

// Sets an environment variable (null: unsets it) for one test's lifetime.
class Variable {
public:
    Variable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Variable()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A unix stream socket bound at path; listening, or left as a stale file.
int bound_socket(const std::string& path, bool listening)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    if (listening) {
        EXPECT_EQ(listen(fd, 1), 0);
    }
    return fd;
}

}  // namespace

TEST(DisplayProbes, AWaylandDisplayAnswersOnlyWhenSomethingListensOnItsSocket)
{
    char pattern[] = "/tmp/shell-wayland-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string runtime = pattern;
    const int live = bound_socket(runtime + "/wayland-live", true);
    const int stale = bound_socket(runtime + "/wayland-stale", false);
    struct Row {
        const char* name;
        const char* display;
        bool answers;
    };
    const std::string absolute = runtime + "/wayland-live";
    const Row rows[] = {
        {"name-in-the-runtime-directory", "wayland-live", true},
        {"absolute-socket-path", absolute.c_str(), true},
        {"stale-socket-nobody-listens-on", "wayland-stale", false},
        {"no-such-socket", "wayland-none", false},
        {"empty-names-none", "", false},
        {"unset-names-none", nullptr, false},
    };
    Variable directory("XDG_RUNTIME_DIR", runtime.c_str());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Variable display("WAYLAND_DISPLAY", row.display);
        EXPECT_EQ(wayland_compositor_answers(), row.answers);
    }
    close(live);
    close(stale);
    std::filesystem::remove_all(runtime);
}

TEST(DisplayProbes, AnXDisplayWithoutAServerDoesNotAnswer)
{
    // A display number no server listens on, found by looking.
    int number = 700;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
        ++number;
    char silent[16];
    std::snprintf(silent, sizeof silent, ":%d", number);
    for (const char* display : {static_cast<const char*>(silent), "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(display ? display : "unset");
        Variable variable("DISPLAY", display);
        EXPECT_FALSE(x_server_answers());
    }
}

TEST(DisplayProbes, WaylandCountsOnlyWhereTheToolkitHasItsPlugin)
{
    char pattern[] = "/tmp/shell-plugins-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path plugins = pattern;
    std::filesystem::create_directory(plugins / "platforms");
    {
        Variable path("QT_PLUGIN_PATH", pattern);
        const bool installed = qt_renders_on_wayland();  // the system's own plugins still count
        std::ofstream(plugins / "platforms" / "libqwayland-generic.so") << "";
        EXPECT_TRUE(qt_renders_on_wayland());
        std::filesystem::remove(plugins / "platforms" / "libqwayland-generic.so");
        EXPECT_EQ(qt_renders_on_wayland(), installed);
    }
    std::filesystem::remove_all(plugins);
}
