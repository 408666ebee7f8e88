// The terminal comes back as it was found on ways out that end the process
// without the renderer's own ending: an uncaught exception, exit(), a fatal
// signal. Each runs in a child process on a pseudo-terminal whose settings
// the test reads before and after.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "term_terminal.h"

namespace {

[[noreturn]] void throw_from_a_handler()
{
    throw std::runtime_error("escaped the dialog");
}

// Nothing catches it on the way out, as nothing would in main: the runtime
// ends the program through std::terminate.
void uncaught() noexcept
{
    throw_from_a_handler();
}

bool same_modes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag;
}

}  // namespace

TEST(TerminalRestore, EveryWayOutPutsTheSettingsBack)
{
    struct Row {
        const char* name;
        std::function<void()> end;
        std::function<bool(int)> status;
        const char* output;
    };
    const Row rows[] = {
        {"uncaught-exception", uncaught,
         testing::KilledBySignal(SIGABRT), "escaped the dialog"},
        {"exit-inside-a-dialog", [] { std::exit(3); }, testing::ExitedWithCode(3), ""},
        {"segmentation-fault", [] { std::raise(SIGSEGV); }, testing::KilledBySignal(SIGSEGV), ""},
        {"terminated", [] { std::raise(SIGTERM); }, testing::KilledBySignal(SIGTERM), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int master = -1;
        int slave = -1;
        winsize size{24, 80, 0, 0};
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
        termios before;
        ASSERT_EQ(::tcgetattr(slave, &before), 0);
        EXPECT_EXIT(
            {
                ::setenv("TERM", "xterm", 1);
                std::FILE* in = ::fdopen(::dup(slave), "r");
                std::FILE* out = ::fdopen(::dup(slave), "w");
                Terminal terminal(in, out);
                termios raw;
                ::tcgetattr(slave, &raw);
                // Only a terminal that was changed can be put back.
                if (same_modes(raw, before))
                    std::_Exit(99);
                row.end();
            },
            row.status, row.output);
        termios after;
        ASSERT_EQ(::tcgetattr(slave, &after), 0);
        EXPECT_TRUE(same_modes(after, before));
        ::close(slave);
        ::close(master);
    }
}
