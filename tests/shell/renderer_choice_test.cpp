// Which renderer a start chooses, from surroundings the test makes up.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "renderer_choice.h"

namespace {

// What each probe will answer in one row. The plugin defaults to present, so rows that give only
// four values describe a system that has it.
struct Surroundings {
    bool platform_named = false;
    bool wayland = false;
    bool x = false;
    bool terminal = false;
    bool wayland_plugin = true;
};

}  // namespace

// Checks both the choice and which probes ran to reach it. The order matters as much as the
// result: a probe can wait on a silent server, so one whose answer is not needed must not run.
TEST(RendererChoice, ADisplayThatAnswersElseTheTerminalElseNone)
{
    using Kind = RendererChoice::Kind;
    struct Row {
        const char* name;
        Surroundings around;
        bool terminal_asked;
        RendererChoice choice;
        // One letter for each probe: p for a named platform, w for a Wayland compositor, q for the
        // Wayland plugin, x for an X server and t for a terminal.
        std::string asked;  // the probes run, in order
    };
    // "pwqx", for example, means that no platform was named, a compositor answered, its plugin was
    // missing and X was tried next. The q appears only after w said yes, and a request for the
    // terminal asks nothing but t.
    const Row rows[] = {
        {"explicit-platform-wins-without-probing", {true, true, true, true}, false, {Kind::Graphical}, "p"},
        {"wayland-before-x", {false, true, true, true}, false, {Kind::Graphical, DisplayServer::Wayland}, "pwq"},
        {"x-when-no-compositor-answers", {false, false, true, false}, false, {Kind::Graphical, DisplayServer::X11},
         "pwx"},
        {"silent-display-on-a-terminal-is-the-terminal", {false, false, false, true}, false, {Kind::Terminal},
         "pwxt"},
        {"no-display-no-terminal-is-none", {false, false, false, false}, false, {Kind::None}, "pwxt"},
        {"terminal-asked-where-a-display-answers", {true, true, true, true}, true, {Kind::Terminal}, "t"},
        {"terminal-asked-without-a-terminal-is-none", {false, false, true, false}, true, {Kind::None}, "t"},
        {"compositor-without-plugin-falls-back-to-x", {false, true, true, false, false}, false,
         {Kind::Graphical, DisplayServer::X11}, "pwqx"},
        {"compositor-without-plugin-falls-back-to-the-terminal", {false, true, false, true, false}, false,
         {Kind::Terminal}, "pwqxt"},
        {"compositor-without-plugin-and-nothing-else-says-so", {false, true, false, false, false}, false,
         {Kind::None, DisplayServer::Named, true}, "pwqxt"},
        {"no-compositor-asks-for-no-plugin", {false, false, false, false, false}, false, {Kind::None}, "pwxt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string asked;
        // Each probe uses the comma operator to note its letter first and then return the row's
        // answer. The initializers are matched by position, so they must stay in the order of the
        // members of StartSurroundings.
        const StartSurroundings around{
            [&] { return asked += 'p', row.around.platform_named; },
            [&] { return asked += 'w', row.around.wayland; },
            [&] { return asked += 'q', row.around.wayland_plugin; },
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
        // The old value is copied because the pointer from getenv may no longer be valid after
        // setenv. An empty optional records that the variable was unset, which differs from being
        // set to an empty string.
        if (const char* old = std::getenv(name))
            old_ = old;
        // Null and "" are different cases here: the first removes the variable, the second leaves
        // it present but empty. The probe tests have a row for each.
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
    // Only the pointer is kept, so the name must outlive the object. The tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// A unix stream socket bound at path; listening, or left as a stale file.
int bound_socket(const std::string& path, bool listening)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies the terminator too, so the path and its zero byte together must fit into sun_path.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Without listen() the socket file exists but a connection to it is refused, which is what a
    // server that has died leaves behind.
    if (listening) {
        EXPECT_EQ(listen(fd, 4), 0);
    }
    return fd;
}

// A compositor as small as a probe needs: each connection's requests are
// read, and a wl_display.sync (object 1, opcode 0, new id) is answered with
// the new callback's done event, as a compositor does.
class SyncAnsweringCompositor {
public:
    explicit SyncAnsweringCompositor(int listening) : listening_(listening), thread_([this] { serve(); }) {}
    ~SyncAnsweringCompositor()
    {
        // Shutting the socket down makes the blocked accept() fail, which ends the loop in
        // serve(); join() would otherwise wait for ever. The descriptor itself stays open and is
        // the test's to close. A client must have closed its connection by now, since the thread
        // may still be in read() on it.
        shutdown(listening_, SHUT_RDWR);
        thread_.join();
    }

private:
    void serve()
    {
        // Serves one connection at a time. The close() in the loop header also runs after the
        // inner break, because that break leaves only the reading loop.
        for (int fd; (fd = accept(listening_, nullptr, nullptr)) >= 0; close(fd)) {
            // A Wayland message starts with the object id, then a word with the size in its upper
            // 16 bits and the opcode in its lower 16. A sync adds the new id, which makes 12
            // bytes, so a read of any other length ends the connection.
            std::uint32_t request[3];
            while (read(fd, request, sizeof request) == sizeof request) {
                if (request[0] != 1 || (request[1] & 0xFFFF) != 0)
                    continue;
                // The event is addressed to the callback id the client has just chosen. It has
                // size 12, opcode 0 and one argument, the callback's data.
                const std::uint32_t done[3] = {request[2], (12u << 16) | 0u, 1};
                if (write(fd, done, sizeof done) != sizeof done)
                    break;
            }
        }
    }

    // Must stay declared before thread_: members are initialized in this order, and the thread
    // reads the descriptor as soon as it starts.
    int listening_;
    std::thread thread_;
};

// Milliseconds f takes.
template <class F>
long long milliseconds_of(F f)
{
    // The steady clock is not moved by changes to the system time, so the measured wait cannot
    // jump.
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Only the live socket gets a thread that answers. On the mute one the kernel completes the
// connection from the listen queue although nobody accepts it, so a probe that stopped at a
// successful connect would wrongly report a display there.
TEST(DisplayProbes, AWaylandDisplayAnswersOnlyWhereACompositorAnswersItsRoundTrip)
{
    char pattern[] = "/tmp/shell-wayland-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string runtime = pattern;
    const int live = bound_socket(runtime + "/wayland-live", true);
    const int mute = bound_socket(runtime + "/wayland-mute", true);
    const int stale = bound_socket(runtime + "/wayland-stale", false);
    struct Row {
        const char* name;
        const char* display;
        bool answers;
    };
    // Kept in a named string because a row holds only a pointer to its characters.
    const std::string absolute = runtime + "/wayland-live";
    const Row rows[] = {
        {"name-in-the-runtime-directory", "wayland-live", true},
        {"absolute-socket-path", absolute.c_str(), true},
        {"accepts-and-never-answers", "wayland-mute", false},
        {"stale-socket-nobody-listens-on", "wayland-stale", false},
        {"no-such-socket", "wayland-none", false},
        {"empty-names-none", "", false},
        {"unset-names-none", nullptr, false},
    };
    {
        // The inner block ends the compositor's thread before its listening socket is closed
        // below.
        const SyncAnsweringCompositor compositor(live);
        Variable directory("XDG_RUNTIME_DIR", runtime.c_str());
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            Variable display("WAYLAND_DISPLAY", row.display);
            // Starts as the wrong answer, so only the probe's own result can pass the check.
            bool answered = !row.answers;
            const long long waited = milliseconds_of([&] { answered = wayland_compositor_answers(); });
            EXPECT_EQ(answered, row.answers);
            // The limit and some slack for a loaded machine, never for ever.
            EXPECT_LT(waited, display_probe_limit.count() + 3000);
        }
    }
    close(live);
    close(mute);
    close(stale);
    std::filesystem::remove_all(runtime);
}

TEST(DisplayProbes, AnXDisplayWithoutAServerOrWithAMuteOneDoesNotAnswer)
{
    // A display number no server listens on, found by looking.
    int number = 700;
    // A local X server has a socket file named after its display number here, so a number without
    // a file has no local server.
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
        ++number;
    char silent[16];
    std::snprintf(silent, sizeof silent, ":%d", number);
    // A server that accepts the connection and never sends its greeting:
    // TCP display 127.0.0.1:N listens on port 6000 + N.
    const int mute = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int tcp_number = 150;
    // Tries ports 6150 to 6399 and keeps the first that can be bound, so a port in use on the
    // machine does not fail the test.
    for (; tcp_number < 400; ++tcp_number) {
        address.sin_port = htons(std::uint16_t(6000 + tcp_number));
        if (bind(mute, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            break;
    }
    // Nothing ever calls accept() on this socket. The kernel still completes the connection, so
    // the probe must give up by its own time limit.
    ASSERT_EQ(listen(mute, 4), 0);
    const std::string mute_display = "127.0.0.1:" + std::to_string(tcp_number);
    struct Row {
        const char* name;
        const char* display;
    };
    const Row rows[] = {
        {"no-server-on-the-display", silent},
        {"accepts-and-never-answers", mute_display.c_str()},
        {"empty-names-none", ""},
        {"unset-names-none", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Variable variable("DISPLAY", row.display);
        bool answered = true;
        const long long waited = milliseconds_of([&] { answered = x_server_answers(); });
        EXPECT_FALSE(answered);
        EXPECT_LT(waited, display_probe_limit.count() + 3000);
    }
    close(mute);
}

TEST(DisplayProbes, WaylandCountsOnlyWhereTheToolkitHasItsPlugin)
{
    char pattern[] = "/tmp/shell-plugins-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path plugins = pattern;
    std::filesystem::create_directory(plugins / "platforms");
    {
        Variable path("QT_PLUGIN_PATH", pattern);
        // Taken before the file is added, since the machine may have the plugin already. Once the
        // file is gone, the answer must be this one again, whichever it was.
        const bool installed = qt_renders_on_wayland();  // the system's own plugins still count
        // An empty file is enough, so the answer goes by the plugin's file name and not by loading
        // it.
        std::ofstream(plugins / "platforms" / "libqwayland-generic.so") << "";
        EXPECT_TRUE(qt_renders_on_wayland());
        std::filesystem::remove(plugins / "platforms" / "libqwayland-generic.so");
        EXPECT_EQ(qt_renders_on_wayland(), installed);
    }
    std::filesystem::remove_all(plugins);
}
